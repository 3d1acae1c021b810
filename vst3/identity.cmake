# Who the VST 3 plug-in is, written once. Hosts store the class identifier
# and the names in their sessions, so none of these may ever change. The
# plug-in's answers (identity.h) and the bundle's moduleinfo.json are both
# generated from here; the version is the project's.
set(FERROWIND_VST3_NAME "Ferrowind")
set(FERROWIND_VST3_VENDOR "mossbridge")
set(FERROWIND_VST3_URL "")
set(FERROWIND_VST3_EMAIL "")
set(FERROWIND_VST3_CATEGORY "Audio Module Class")
# A saturating equaliser: distortion first, as CLAP's features and LV2's
# classes say it too.
set(FERROWIND_VST3_SUB_CATEGORIES "Fx|Distortion|EQ")
# The four words of the processor class identifier, chosen at random once.
set(FERROWIND_VST3_CLASS_ID CCB1B881 50D74EEA 8243EAD0 A6A77DD7)
# The interface version these definitions follow, reported as the class's
# SDK version (hosts only show it).
set(FERROWIND_VST3_SDK_VERSION "VST 3.7.14")
