// A build without the editor's window: no editor to offer.
#include "clap/editor_channel.h"

namespace ferrowind::clap {

class Gui {};

EditorChannel::~EditorChannel() { delete gui_; }

const void* editorExtension(const char*) { return nullptr; }

}  // namespace ferrowind::clap
