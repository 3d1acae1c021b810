// Stands in for the CLAP headers on this platform: every definition the
// plug-in and its test hosts use, written from the interface's published
// facts. Each header checks its records' sizes and offsets on the target it
// is compiled for (x86-64, i386 Windows, i386 Linux).
#pragma once

#include "platform/clap/abi.h"
#include "platform/clap/audio_buffer.h"
#include "platform/clap/entry.h"
#include "platform/clap/events.h"
#include "platform/clap/ext/audio_ports.h"
#include "platform/clap/ext/gui.h"
#include "platform/clap/ext/latency.h"
#include "platform/clap/ext/params.h"
#include "platform/clap/ext/posix_fd_support.h"
#include "platform/clap/ext/state.h"
#include "platform/clap/ext/tail.h"
#include "platform/clap/ext/timer_support.h"
#include "platform/clap/host.h"
#include "platform/clap/plugin.h"
#include "platform/clap/plugin_factory.h"
#include "platform/clap/plugin_features.h"
#include "platform/clap/process.h"
#include "platform/clap/stream.h"
#include "platform/clap/version.h"
