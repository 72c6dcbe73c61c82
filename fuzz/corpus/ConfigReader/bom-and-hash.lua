#!/usr/bin/env script
entry{}