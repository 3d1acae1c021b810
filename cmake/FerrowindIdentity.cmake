# Who the plug-in is, written once for every format. Hosts store the
# identifiers and the names in their sessions, so none of these may ever
# change. Each format's answers and metadata files are generated from here:
# core/identity.h (VST 2.4, CLAP, the Audio Unit), vst3/identity.h and the VST 3
# bundle's moduleinfo.json, lv2/identity.h and the LV2 Turtle files, the
# Audio Unit's Info.plist and the packages. The version is the project's.
set(FERROWIND_NAME "Ferrowind")
set(FERROWIND_VENDOR "mossbridge")
set(FERROWIND_PRODUCT "${FERROWIND_VENDOR} ${FERROWIND_NAME}")
set(FERROWIND_SUMMARY "multi-stage saturating equaliser")
# What hosts show beside the name (CLAP's description, LV2's doap:description
# and rdfs:comment, the Audio Unit's Info.plist); VST 3 has no field for it.
set(FERROWIND_DESCRIPTION
    "Stereo ${FERROWIND_SUMMARY}: ten bands from sub bass to air, each lifted or cut, through 11 to 15 saturating stages")

# Where a user reads more and asks, which unlike the rest may change from one
# release to the next. The vendor publishes no web site, support page or
# address, so the home page, the support page and the e-mail are empty (every
# format takes an empty text, LV2 then leaves the property out) rather than
# made up: a release that has them sets them here, or a distributor on the
# command line. The manual is the README as the Debian package installs it
# (an installation under another prefix has it in that prefix's
# share/doc/ferrowind/); the Windows builds leave it empty, since the guide
# lies wherever the user installed it.
set(FERROWIND_URL "" CACHE STRING "The plug-in's home page, empty where none is published")
set(FERROWIND_SUPPORT_URL "" CACHE STRING "Where users ask for help, empty where nowhere is published")
set(FERROWIND_EMAIL "" CACHE STRING "The vendor's contact address, empty where none is published")
if(WIN32)
  set(FERROWIND_MANUAL_DEFAULT "")
else()
  set(FERROWIND_MANUAL_DEFAULT "file:///usr/share/doc/ferrowind/README.md")
endif()
set(FERROWIND_MANUAL_URL "${FERROWIND_MANUAL_DEFAULT}" CACHE STRING "The user's manual")
set(FERROWIND_LICENSE_URI "https://spdx.org/licenses/MIT")

# VST 2.4: the unique identifier's four characters, first in the most
# significant byte.
set(FERROWIND_VST2_UNIQUE_ID "frwd")

# VST 3.
set(FERROWIND_VST3_NAME "${FERROWIND_NAME}")
set(FERROWIND_VST3_VENDOR "${FERROWIND_VENDOR}")
set(FERROWIND_VST3_URL "${FERROWIND_URL}")
set(FERROWIND_VST3_EMAIL "${FERROWIND_EMAIL}")
set(FERROWIND_VST3_CATEGORY "Audio Module Class")
# A saturating equaliser: distortion first, as CLAP's features and LV2's
# classes say it too.
set(FERROWIND_VST3_SUB_CATEGORIES "Fx|Distortion|EQ")
# The four words of the processor class identifier, chosen at random once.
set(FERROWIND_VST3_CLASS_ID CCB1B881 50D74EEA 8243EAD0 A6A77DD7)
# The interface version these definitions follow, reported as the class's
# SDK version (hosts only show it).
set(FERROWIND_VST3_SDK_VERSION "VST 3.7.14")

# CLAP: the identifier and the features, in the order hosts get them.
set(FERROWIND_CLAP_ID "com.${FERROWIND_VENDOR}.ferrowind")
set(FERROWIND_CLAP_FEATURES audio-effect distortion equalizer stereo)

# LV2.
set(FERROWIND_LV2_URI "urn:${FERROWIND_VENDOR}:ferrowind")
set(FERROWIND_LV2_CLASS "lv2:DistortionPlugin , lv2:EQPlugin")
set(FERROWIND_LV2_BUNDLE_NAME "ferrowind.lv2")
set(FERROWIND_LV2_BINARY "ferrowind.so")

# The Audio Unit's registration.
set(FERROWIND_AU_TYPE "aufx")
set(FERROWIND_AU_SUBTYPE "Frwd")
set(FERROWIND_AU_MANUFACTURER "Msbr")
set(FERROWIND_AU_NAME "${FERROWIND_VENDOR}: ${FERROWIND_NAME}")
set(FERROWIND_AU_DESCRIPTION "${FERROWIND_DESCRIPTION}")
set(FERROWIND_AU_EXECUTABLE "${FERROWIND_NAME}")
set(FERROWIND_AU_BUNDLE_ID "com.${FERROWIND_VENDOR}.audiounit.${FERROWIND_NAME}")

# The CLAP features as a C list.
set(FERROWIND_CLAP_FEATURES_C "")
foreach(feature IN LISTS FERROWIND_CLAP_FEATURES)
  string(APPEND FERROWIND_CLAP_FEATURES_C "\"${feature}\", ")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/../core/identity.h.in ${PROJECT_BINARY_DIR}/generated/core/identity.h @ONLY)
# The VST 3 class ID as four words, and as the one text moduleinfo.json gives.
list(LENGTH FERROWIND_VST3_CLASS_ID words)
if(NOT words EQUAL 4)
  message(FATAL_ERROR "FERROWIND_VST3_CLASS_ID needs four 32-bit words")
endif()
set(FERROWIND_VST3_CLASS_ID_TEXT "")
foreach(i RANGE 3)
  list(GET FERROWIND_VST3_CLASS_ID ${i} FERROWIND_VST3_CLASS_ID_${i})
  string(APPEND FERROWIND_VST3_CLASS_ID_TEXT ${FERROWIND_VST3_CLASS_ID_${i}})
endforeach()
string(REPLACE "|" "\", \"" FERROWIND_VST3_SUB_CATEGORIES_JSON "\"${FERROWIND_VST3_SUB_CATEGORIES}\"")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../vst3/identity.h.in ${PROJECT_BINARY_DIR}/generated/vst3/identity.h @ONLY)
