-- ardour7-lua session.lua SESSION_DIR PLUGIN_TYPE PLUGIN_NAME EXPORT_DIR FRAMES RATE PRESET_ID [INDEX=VALUE ...]
--
-- A headless Ardour session on the "None (Dummy)" backend: one stereo track
-- whose first processor plays the test signal and whose second is the plug-in
-- under test (PLUGIN_TYPE is a name of ARDOUR.PluginType: VST3, LV2, ...),
-- with the given parameters set by index; the session's first FRAMES frames
-- are exported with the export preset PRESET_ID into EXPORT_DIR. Prints
-- "session: exported" at the end, or "session: FAILED ..." and stops.

local session_dir, plugin_type, plugin_name, export_dir, frames, rate, preset = arg[1], arg[2], arg[3], arg[4],
	tonumber (arg[5]), tonumber (arg[6]), arg[7]

local function fail (what)
	print ("session: FAILED " .. what)
	if Session then close_session () end
	quit ()
end

AudioEngine:set_backend ("None (Dummy)", "", "")
if not create_session (session_dir, "ferrowind-test", rate) then fail ("to create the session") end
print ("session: rate " .. Session:nominal_sample_rate () .. ", block " .. Session:get_block_size ())

local tracks = Session:new_audio_track (2, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true, false)
if tracks:size () ~= 1 then fail ("to add a stereo track") end
local track = tracks:front ()

local signal = ARDOUR.LuaAPI.new_luaproc (Session, "Ferrowind Test Signal")
if signal:isnil () then fail ("to find the test signal processor") end
if track:add_processor_by_index (signal, 0, nil, true) ~= 0 then fail ("to add the test signal") end

local kind = ARDOUR.PluginType[plugin_type]
if kind == nil then fail ("with the unknown plug-in type " .. plugin_type) end
local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, kind, "")
if plugin:isnil () then fail ("to find the " .. plugin_type .. " plug-in " .. plugin_name) end
if track:add_processor_by_index (plugin, 1, nil, true) ~= 0 then fail ("to add the plug-in") end

for i = 8, #arg do
	local index, value = string.match (arg[i], "^(%d+)=([-%d.e]+)$")
	if not index then fail ("to read the parameter " .. arg[i]) end
	if not ARDOUR.LuaAPI.set_processor_param (plugin, tonumber (index), tonumber (value)) then
		fail ("to set parameter " .. index)
	end
end
-- The engine runs all the time: let it deliver the parameters before the export.
ARDOUR.LuaAPI.usleep (200000)

local export = Session:simple_export ()
export:set_folder (export_dir)
export:set_name ("ferrowind")
export:set_range (0, frames)
if not export:set_preset (preset) then fail ("to find the export preset " .. preset) end
if not export:check_outputs () then fail ("the outputs check of the export") end
if not export:run_export () then fail ("to export") end
close_session ()
print ("session: exported")
