// The runner's outside input on arbitrary bytes: the bytes as its JSON files (bootstrap and launch init tables,
// events), as a settings file, and, one argument a line, as its command line. Each reader gives what its
// documentation promises or a short message naming the input; the event schedule runs every row once, in frame
// order and, within a frame, in file order.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzHarnesses.h"
#include "apps/desktop/EventSchedule.h"
#include "apps/desktop/RunnerOptions.h"
#include "host/desktop/DesktopSettings.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The input as a file the readers open by name, rewritten for each input; kept in memory.
const std::string& inputFile(std::string_view bytes) {
    static const int fd = memfd_create("orvo-fuzz-input", 0);
    static const std::string name = "/proc/self/fd/" + std::to_string(fd);
    check(fd >= 0 && ftruncate(fd, 0) == 0);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        check(n > 0);
        done += static_cast<size_t>(n);
    }
    return name;
}

bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }

// The file's name, what is wrong and a short reason from the parser.
constexpr size_t kMaxError = 400;

void checkError(const std::string& error, const std::string& file) {
    check(error.starts_with(file) && error.size() < file.size() + kMaxError);
}

void checkEvents(const std::vector<orvo::desktop::ScheduledEvent>& rows) {
    std::map<long, std::vector<std::string>> byFrame;  // each frame's ids in file order
    for (const auto& row : rows) {
        check(row.frame >= 1 && static_cast<double>(row.frame) <= orvo::desktop::kMaxEventFrame);
        check(!row.eventId.empty());
        check(row.payload.isNil() || row.payload.isTable());
        byFrame[row.frame].push_back(row.eventId);
    }
    orvo::desktop::EventSchedule schedule(rows);
    check(schedule.take(0).empty());
    long last = 0;
    auto due = byFrame.begin();
    // Frames 1, 2, 4, ... then the end of time: several rows' frames fall into one take.
    for (long frame = 1;; frame = frame > LONG_MAX / 2 ? LONG_MAX : frame * 2) {
        std::vector<std::string> expected;
        for (; due != byFrame.end() && due->first <= frame; ++due)
            expected.insert(expected.end(), due->second.begin(), due->second.end());
        auto taken = schedule.take(frame);
        check(taken.size() == expected.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            check(taken[i].frame > last && taken[i].frame <= frame);
            check(i == 0 || taken[i - 1].frame <= taken[i].frame);
            check(taken[i].eventId == expected[i]);
        }
        last = frame;
        if (frame == LONG_MAX) break;
    }
    check(schedule.remaining() == 0);
}

void fuzzJsonFiles(const std::string& file) {
    std::string error;
    if (auto object = orvo::desktop::readJsonObject(file, error)) {
        check(object->length() == 0);
    } else {
        checkError(error, file);
    }

    error.clear();
    auto events = orvo::desktop::readEvents(file, error);
    if (events) {
        checkEvents(*events);
    } else {
        checkError(error, file);
    }

    orvo::desktop::RunnerOptions options;
    options.eventsFile = file;
    orvo::desktop::RunnerInputs inputs;
    auto inputsError = orvo::desktop::readRunnerInputs(options, inputs);
    check(inputsError.has_value() != events.has_value());
    if (events) check(inputs.events.size() == events->size());
}

void fuzzSettings(std::string_view text) {
    host::DesktopSettings settings;
    std::vector<std::string> warnings;
    host::readSettingsText(text, "fuzz.settings", settings, warnings);
    for (const auto& warning : warnings) check(warning.starts_with("[WARN] fuzz.settings:"));
    // A bad value leaves a setting as it was, so every one still holds a value of its kind.
    check(positiveFinite(settings.screenWidth) && positiveFinite(settings.screenHeight));
    check(settings.formFactorSize().has_value());
    if (auto set = settings.displayScale) check(positiveFinite(set->x) && positiveFinite(set->y));
    auto scale = settings.displayScaleFor();
    check(positiveFinite(scale.x) && positiveFinite(scale.y));
    for (double seconds : {settings.httpTimeout, settings.downloadTimeout})
        check(std::isfinite(seconds) && seconds >= 0);
    check(positiveFinite(settings.downloadMaxBytes));
    check(!settings.appVersion.empty() && !settings.platformType.empty());
}

void fuzzCommandLine(std::string_view text) {
    std::vector<std::string> args;
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = std::min(text.find('\n', pos), text.size());
        args.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    // --settings names a file to read, which could be any file here; the settings text is fuzzed on its own.
    bool readsFiles = false;
    for (const auto& arg : args) readsFiles = readsFiles || arg.find("--settings") != std::string::npos;
    auto rest = readsFiles ? args : host::parseCommandLine(args).rest;
    auto parsed = orvo::desktop::parseRunnerOptions(rest);
    if (parsed.error) {
        check(!parsed.error->empty());
        return;
    }
    check(parsed.options.frames >= 0 && parsed.options.frames <= 1000000000);
    check(positiveFinite(parsed.options.dt));
}

}  // namespace

int orvoFuzzRunnerInputs(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzJsonFiles(inputFile(bytes));
    fuzzSettings(bytes);
    fuzzCommandLine(bytes);
    return 0;
}
