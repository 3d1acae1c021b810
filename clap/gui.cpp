/*
 * Connects the host's C calls to a Gui held in the instance's editor channel, and that Gui to the
 * shared editor. The functions in the tables at the end find it through the plug-in record, so
 * guiCreate has to come first; guiSetParent then opens the window and starts the timer, and
 * guiDestroy undoes both. Gestures go from the editor through queue() into the channel, while
 * parameter values come back through idling() and followHost(). seen_ remembers what the editor
 * was last given, and nothing is read back while the queue holds gestures.
 */
#include "clap/gui.h"

#include <cstring>
#include <new>
#include <string_view>

#include "clap/ferrowind_clap.h"
#include "core/parameter_table.h"

namespace ferrowind::clap {
namespace {

// Extension must be the type that id stands for, as the cast from the host's untyped pointer
// checks nothing. The result may be null, so callers test it.
template <class Extension>
const Extension* hostExtension(const clap_host* host, const char* id) {
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

}  // namespace

// A null timers pointer tells setParent to register no timer. Otherwise both functions are checked
// here, so later calls through timers_ need no test of their own.
Gui* Gui::create(EditorChannel& channel) {
    if (editor::Editor::kIdlesItself) return new (std::nothrow) Gui(channel, nullptr);
    const auto* timers = hostExtension<clap_host_timer_support>(channel.host(), CLAP_EXT_TIMER_SUPPORT);
    if (timers == nullptr || timers->register_timer == nullptr || timers->unregister_timer == nullptr) return nullptr;
    return new (std::nothrow) Gui(channel, timers);
}

Gui::Gui(EditorChannel& channel, const clap_host_timer_support* timers)
    : channel_(channel),
      timers_(timers),
      fds_(hostExtension<clap_host_posix_fd_support>(channel.host(), CLAP_EXT_POSIX_FD_SUPPORT)),
      params_(hostExtension<clap_host_params>(channel.host(), CLAP_EXT_PARAMS)),
      editor_(*this, channel.sampleRate()),
      shownRate_(channel.sampleRate()) {
    // The descriptor's watch only adds to the timer, so it is dropped where no timer is used, or
    // where it could not be both registered and taken back. From here on a non-null fds_ has both
    // functions.
    if (fds_ != nullptr && (timers_ == nullptr || fds_->register_fd == nullptr || fds_->unregister_fd == nullptr))
        fds_ = nullptr;
    // Editor and seen_ start from the same values, so the first followHost passes on just what has
    // changed since.
    for (int i = 0; i < kParameterCount; ++i) {
        seen_[i] = channel_.parameters().get(i);
        editor_.setParameter(kParameterTable[static_cast<std::size_t>(i)].id, seen_[i]);
    }
}

// The watch and the timer go before the editor closes, so the host is not left watching a
// descriptor whose editor is closed. fd_ and timer_ keep their initial values when nothing was
// registered, and those steps are then skipped.
Gui::~Gui() {
    channel_.shown(false);
    if (fd_ >= 0) fds_->unregister_fd(channel_.host(), fd_);
    if (timer_ != CLAP_INVALID_ID) timers_->unregister_timer(channel_.host(), timer_);
    editor_.close();
}

bool Gui::setScale(double scale) {
    // Written as a negation so that NaN fails too: 0, -1 and NaN stop at the first test, 16.5 at
    // the second, and 16 passes.
    if (!(scale > 0.0) || scale > 16.0) return false;
    editor_.setScale(scale);
    return true;
}

bool Gui::adjustSize(std::uint32_t& width, std::uint32_t& height) const {
    editor_.constrainSize(width, height);
    return true;
}

bool Gui::setSize(std::uint32_t width, std::uint32_t height) {
    editor_.setSize(width, height);
    return true;
}

// Once only: the host gives the parent before it shows the editor.
bool Gui::setParent(std::uintptr_t parent) {
    if (editor_.isOpen() || parent == 0) return false;
    if (!editor_.open(parent)) return false;
    if (timers_ == nullptr) {
        channel_.shown(true);
        return true;
    }
    // The host may have written timer_ before failing, so it is reset, or the destructor would
    // unregister a timer that does not exist. The editor is closed again because nothing would
    // idle it.
    if (!timers_->register_timer(channel_.host(), kIdleInterval, &timer_)) {
        timer_ = CLAP_INVALID_ID;
        editor_.close();
        return false;
    }
    // Without the descriptor's watch the timer still idles the editor.
    const int fd = editor_.fileDescriptor();
    // fd_ is set only once the host has accepted the watch, so the destructor takes back no more
    // than was registered.
    if (fds_ != nullptr && fd >= 0 && fds_->register_fd(channel_.host(), fd, CLAP_POSIX_FD_READ)) fd_ = fd;
    channel_.shown(true);
    return true;
}

bool Gui::setVisible(bool visible) {
    if (!editor_.isOpen()) return false;
    editor_.setVisible(visible);
    return true;
}

void Gui::onTimer(clap_id timer) {
    if (timer == timer_) editor_.idle();
}

void Gui::onFd(int fd) {
    if (fd == fd_) editor_.idle();
}

void Gui::idling() {
    if (channel_.sampleRate() != shownRate_) {
        shownRate_ = channel_.sampleRate();
        editor_.setSampleRate(shownRate_);
    }
    // Gestures a process call was to take but did not (the host stopped).
    if (!channel_.queue().empty() && !channel_.processing()) requestFlush();
    followHost();
}

// The host's changes, as the instance's values show them. Only once the
// editor's own gestures have all reached the instance, so that a value on
// its way is not taken for the host's.
void Gui::followHost() {
    if (!channel_.queue().empty()) return;
    for (int i = 0; i < kParameterCount; ++i) {
        const float v = channel_.parameters().get(i);
        if (v == seen_[i]) continue;
        // An edit made in the editor does not touch seen_, so it comes back once: with 0.25 seen
        // and 0.5 applied by the instance, the next pass hands 0.5 to the editor, and the one
        // after finds them equal.
        seen_[i] = v;
        editor_.setParameter(kParameterTable[static_cast<std::size_t>(i)].id, v);
    }
}

void Gui::queue(const EditorEvent& event) {
    // Pushed before the flush is requested, so a host that flushes at once finds the event. If
    // processing stops just after the test below, idling() asks again.
    channel_.queue().push(event);
    if (!channel_.processing()) requestFlush();
}

// Without the host's params extension the gestures stay queued until a process call takes them.
void Gui::requestFlush() {
    if (params_ != nullptr && params_->request_flush != nullptr) params_->request_flush(channel_.host());
}

void Gui::beginEdit(std::uint32_t id) { queue({CLAP_EVENT_PARAM_GESTURE_BEGIN, id, 0.0}); }
// CLAP values are plain: the row's own range, where the editor's are 0 to 1.
void Gui::performEdit(std::uint32_t id, double value) {
    const int row = findParameterById(id);
    if (row < 0) return;
    const ParameterDefinition& p = kParameterTable[static_cast<std::size_t>(row)];
    // For a row from -12 to 12, 0.75 gives -12 + 0.75 * 24 = 6. The cast keeps the subtraction in
    // double.
    queue({CLAP_EVENT_PARAM_VALUE, id, p.minimum + value * (static_cast<double>(p.maximum) - p.minimum)});
}
void Gui::endEdit(std::uint32_t id) { queue({CLAP_EVENT_PARAM_GESTURE_END, id, 0.0}); }

bool Gui::readLevels(LevelReading& levels) {
    levels = channel_.readLevels();
    return true;
}

// ---- the extension tables

namespace {

// Null before guiCreate and after guiDestroy, which is why callers test it.
Gui* guiOf(const clap_plugin* plugin) { return Instance::of(plugin).editorChannel().gui(); }

// The window the editor embeds in on this system.
#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
std::uintptr_t parentOf(const clap_window& w) { return reinterpret_cast<std::uintptr_t>(w.win32); }
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
std::uintptr_t parentOf(const clap_window& w) { return static_cast<std::uintptr_t>(w.x11); }
#endif

bool isEmbedded(const char* api, bool floating) {
    return api != nullptr && !floating && std::strcmp(api, kWindowApi) == 0;
}

bool CLAP_ABI guiIsApiSupported(const clap_plugin*, const char* api, bool floating) {
    return isEmbedded(api, floating);
}
bool CLAP_ABI guiPreferredApi(const clap_plugin*, const char** api, bool* floating) {
    if (api == nullptr || floating == nullptr) return false;
    *api = kWindowApi;
    *floating = false;
    return true;
}
bool CLAP_ABI guiCreate(const clap_plugin* plugin, const char* api, bool floating) {
    // A reference to the channel's own pointer, so the assignment below stores the new Gui there.
    // A failed create leaves it null and the host may try again.
    Gui*& gui = Instance::of(plugin).editorChannel().gui();
    if (gui != nullptr || !isEmbedded(api, floating)) return false;
    gui = Gui::create(Instance::of(plugin).editorChannel());
    return gui != nullptr;
}
void CLAP_ABI guiDestroy(const clap_plugin* plugin) {
    Gui*& gui = Instance::of(plugin).editorChannel().gui();
    delete gui;
    // Cleared so that neither a second guiDestroy nor the channel's destructor deletes it again.
    gui = nullptr;
}
bool CLAP_ABI guiSetScale(const clap_plugin* plugin, double scale) {
    Gui* gui = guiOf(plugin);
    return gui != nullptr && gui->setScale(scale);
}
bool CLAP_ABI guiGetSize(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) {
    Gui* gui = guiOf(plugin);
    if (gui == nullptr || width == nullptr || height == nullptr) return false;
    gui->size(*width, *height);
    return true;
}
bool CLAP_ABI guiCanResize(const clap_plugin*) { return true; }
// Both directions resize freely. The aspect ratio is not preserved, so the two zeros after it
// carry no meaning; limits come from guiAdjustSize.
bool CLAP_ABI guiResizeHints(const clap_plugin*, clap_gui_resize_hints* hints) {
    if (hints == nullptr) return false;
    *hints = {true, true, false, 0, 0};
    return true;
}
bool CLAP_ABI guiAdjustSize(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) {
    Gui* gui = guiOf(plugin);
    return gui != nullptr && width != nullptr && height != nullptr && gui->adjustSize(*width, *height);
}
bool CLAP_ABI guiSetSize(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height) {
    Gui* gui = guiOf(plugin);
    return gui != nullptr && gui->setSize(width, height);
}
// The window's api is compared before parentOf reads the handle, because it decides which member
// of the union is valid.
bool CLAP_ABI guiSetParent(const clap_plugin* plugin, const clap_window* window) {
    Gui* gui = guiOf(plugin);
    return gui != nullptr && window != nullptr && window->api != nullptr &&
           std::strcmp(window->api, kWindowApi) == 0 && gui->setParent(parentOf(*window));
}
// Embedded only: nothing floats, so nothing is transient.
bool CLAP_ABI guiSetTransient(const clap_plugin*, const clap_window*) { return false; }
void CLAP_ABI guiSuggestTitle(const clap_plugin*, const char*) {}
bool CLAP_ABI guiShow(const clap_plugin* plugin) {
    Gui* gui = guiOf(plugin);
    return gui != nullptr && gui->setVisible(true);
}
bool CLAP_ABI guiHide(const clap_plugin* plugin) {
    Gui* gui = guiOf(plugin);
    return gui != nullptr && gui->setVisible(false);
}
constexpr clap_plugin_gui kGui = {guiIsApiSupported, guiPreferredApi, guiCreate,      guiDestroy,
                                  guiSetScale,       guiGetSize,      guiCanResize,   guiResizeHints,
                                  guiAdjustSize,     guiSetSize,      guiSetParent,   guiSetTransient,
                                  guiSuggestTitle,   guiShow,         guiHide};

// A tick that arrives after guiDestroy finds no Gui and is dropped.
void CLAP_ABI onTimer(const clap_plugin* plugin, clap_id timer) {
    if (Gui* gui = guiOf(plugin)) gui->onTimer(timer);
}
constexpr clap_plugin_timer_support kTimers = {onTimer};

void CLAP_ABI onFd(const clap_plugin* plugin, int fd, clap_posix_fd_flags_t) {
    if (Gui* gui = guiOf(plugin)) gui->onFd(fd);
}
constexpr clap_plugin_posix_fd_support kFds = {onFd};

}  // namespace

// id must not be null, as string_view measures it at once. Names are compared by content, and an
// unknown one gives null.
const void* editorExtension(const char* id) {
    const std::string_view name(id);
    if (name == CLAP_EXT_GUI) return &kGui;
    if (name == CLAP_EXT_TIMER_SUPPORT) return &kTimers;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT) return &kFds;
    return nullptr;
}

// Covers a host that destroys the instance without guiDestroy. The delete runs while the channel's
// members still exist, which ~Gui needs for its calls to shown() and host().
EditorChannel::~EditorChannel() { delete gui_; }

}  // namespace ferrowind::clap
