#!/usr/bin/env python3
"""Minimum ns per unit of our hot-path benchmarks (orvo-*.json) beside the peers' minima of the same run
(lua.tsv, cpp-*.json, as bench-peers writes them), and the ratios the hot-paths goals are stated in.
Usage: python3 bench/ratios.py OUT"""
import glob
import json
import os
import sys

out = sys.argv[1]


def cpp_min(pattern, name_key):
    best = {}
    for path in glob.glob(os.path.join(out, pattern)):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            v = b["ns_per_call"] if "ns_per_call" in b else b["real_time"] / b.get("calls_per_frame", 1)
            k = b[name_key]
            best[k] = min(best.get(k, v), v)
    return best


ours = cpp_min("orvo-*.json", "run_name")
peers = cpp_min("cpp-*.json", "run_name")
lua = {}
for line in open(os.path.join(out, "lua.tsv")):
    f = line.rstrip("\n").split("\t")
    if len(f) >= 7:
        v = min(float(x) for x in f[6].split(","))
        lua[(f[0], f[1])] = min(lua.get((f[0], f[1]), v), v)
JIT = "LuaJIT 2.1.0-beta3"

ROWS = [  # ours, LuaJIT case, C++ peer, goal (ns)
    ("BM_EventDelivery/E:100/L:4", "events_E100_L4", "Sigc/E:100/L:4/real_time", 6),
    ("BM_EventDelivery/E:1000/L:1", "events_E1000_L1", "Sigc/E:1000/L:1/real_time", 18),
    ("BM_EventDeliveryMadePerPost/E:100/L:4", "events_new_E100_L4", None, 8),
    ("BM_EventDeliveryMadePerPost/E:1000/L:1", "events_new_E1000_L1", None, 28),
    ("BM_IdleContextFrame", "idle_frame", None, 4),
    ("BM_UpdateableCall/N:100", "updateables_N100", None, 2),
    ("BM_GetCommand", "factory_configured_params", None, 60),
    ("BM_HostBusFrame/E:1000", None, None, 160),
]


def fmt(x):
    return "-" if x is None else f"{x:.0f}" if x >= 100 else f"{x:.1f}" if x >= 10 else f"{x:.2f}"


print("| benchmark | ns_per_call (min) | goal | LuaJIT (min) | LuaJIT / ours | sigc++ (min) | ours / sigc++ |")
print("|---|---:|---:|---:|---:|---:|---:|")
for name, case, peer, goal in ROWS:
    o = ours.get(name)
    j = lua.get((JIT, case)) if case else None
    s = peers.get(peer) if peer else None
    print(f"| `{name}` | {fmt(o)} | {goal} | {fmt(j)} | {fmt(j / o) if j and o else '-'} | {fmt(s)} | "
          f"{fmt(o / s) if s and o else '-'} |")
