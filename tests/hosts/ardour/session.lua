-- ardour7-lua session.lua SESSION_DIR INPUT.wav TYPE ID EXPORT_DIR FADES [preset=NAME] [INDEX=VALUE]...
--
-- A headless Ardour session that runs a stereo file through one plug-in and
-- exports the result, as a user does it in the editor: the "None (Dummy)"
-- backend with silent inputs at the file's rate and 512-frame cycles, a new
-- session, one stereo track whose only region holds the file from frame 0,
-- the plug-in (TYPE as in ARDOUR.PluginType: LV2, VST3, LXVST, ...; ID its
-- unique id, an LV2 URI for instance, or its name) first on the track with the
-- preset Ardour lists as NAME loaded (preset=NAME), then the given parameter
-- values (Ardour's parameter index = value), and an export of
-- the master bus from frame 0 for the file's length into EXPORT_DIR, as 32-bit
-- float WAV (wav-float32.preset, which run_session.sh installs).
-- FADES "keep" leaves the region's fades as Ardour makes them, "off" turns
-- them off. Run it through run_session.sh, which keeps Ardour away from the
-- user's own configuration.
--
-- INPUT must be a 32-bit float stereo WAV. Ardour has no file import without
-- its editor, so the region is made by bouncing the empty track for the
-- file's length (two mono 32-bit float sources) and the file's samples are
-- written over the sources' samples while the session is closed.
io.stdout:setvbuf("no")

local kPreset = "239ec576-503d-40ef-87fd-ac98d5a0d151"

local sessionDir, inputPath, pluginType, pluginId, exportDir, fades = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]
if not fades then error("usage: session.lua SESSION_DIR INPUT.wav TYPE ID EXPORT_DIR keep|off [INDEX=VALUE]...") end
if fades ~= "keep" and fades ~= "off" then error("FADES must be keep or off, not " .. fades) end
local settings = {}
local presetName = nil
for i = 7, #arg do
  presetName = presetName or arg[i]:match("^preset=(.+)$")
end
for i = 7, #arg do
  if arg[i]:match("^preset=") then goto next end
  local index, value = arg[i]:match("^(%d+)=(.+)$")
  if not index or not tonumber(value) then error("a parameter setting is INDEX=VALUE, not " .. arg[i]) end
  settings[#settings + 1] = {index = tonumber(index), value = tonumber(value)}
  ::next::
end

-- A RIFF WAVE file's format fields and where its samples are.
local function readWave(path)
  local f = assert(io.open(path, "rb"))
  local bytes = f:read("a")
  f:close()
  if bytes:sub(1, 4) ~= "RIFF" or bytes:sub(9, 12) ~= "WAVE" then error(path .. " is not a RIFF WAVE file") end
  local w = {bytes = bytes}
  local at = 13
  while at + 7 <= #bytes do
    local id, size = bytes:sub(at, at + 3), string.unpack("<I4", bytes, at + 4)
    if id == "fmt " then
      w.tag, w.channels, w.rate, _, _, w.bits = string.unpack("<I2I2I4I4I2I2", bytes, at + 8)
    elseif id == "data" then
      w.dataAt, w.dataSize = at + 8, size
    end
    at = at + 8 + size + size % 2
  end
  if not w.tag or not w.dataAt then error(path .. " has no fmt or data chunk") end
  w.float32 = w.tag == 3 and w.bits == 32
  return w
end

local input = readWave(inputPath)
if not input.float32 or input.channels ~= 2 then error(inputPath .. " must be 32-bit float stereo") end
local frames = input.dataSize // 8
if frames == 0 then error(inputPath .. " holds no frames") end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then error("no \"None (Dummy)\" backend") end
backend:set_device_name("Silence")
backend:set_sample_rate(input.rate)
backend:set_buffer_size(512)
if not create_session(sessionDir, "session", input.rate) then error("cannot create a session in " .. sessionDir) end

local track = Session:new_audio_track(2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true, false):front()
local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "input")
if region:isnil() then error("bouncing the empty track failed") end
local audio = region:to_audioregion()
if fades == "off" then
  audio:set_fade_in_active(false)
  audio:set_fade_out_active(false)
end
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

-- Channel c of the input over the samples of source c. The export locates to
-- frame 0 first, which reads the region from disk again.
for c = 1, 2 do
  local path = region:source(c - 1):to_filesource():path()
  local source = readWave(path)
  if not source.float32 or source.channels ~= 1 or source.dataSize ~= frames * 4 then
    error(path .. " is not the 32-bit float mono source of " .. frames .. " frames expected")
  end
  local samples = {}
  for k = 0, frames - 1 do
    local at = input.dataAt + 8 * k + 4 * (c - 1)
    samples[k + 1] = input.bytes:sub(at, at + 3)
  end
  local f = assert(io.open(path, "r+b"))
  f:seek("set", source.dataAt - 1)
  f:write(table.concat(samples))
  f:close()
end

do
  track = Session:route_by_name("Track"):to_track()
  local kind = ARDOUR.PluginType[pluginType]
  if not kind then error("no plug-in type " .. pluginType) end
  local plugin = ARDOUR.LuaAPI.new_plugin(Session, pluginId, kind, "")
  if plugin:isnil() then
    local found = {}
    for p in ARDOUR.LuaAPI.list_plugins():iter() do
      if p.type == kind then found[#found + 1] = p.name .. " (" .. p.unique_id .. ")" end
    end
    error("Ardour has no " .. pluginType .. " plug-in " .. pluginId .. "; it found: " .. table.concat(found, ", "))
  end
  if not track:add_processor_by_index(plugin, 0, nil, true) then error("cannot add the plug-in to the track") end
  if presetName then
    local p = plugin:to_insert():plugin(0)
    local record = p:preset_by_label(presetName)
    if not record then
      local found = {}
      for r in p:get_presets():iter() do found[#found + 1] = r.label end
      error("the plug-in has no preset " .. presetName .. "; Ardour lists: " .. table.concat(found, ", "))
    end
    if not p:load_preset(record) then error("Ardour could not load the preset " .. presetName) end
    print("session.lua: loaded the preset " .. presetName .. " (" .. record.uri .. ")")
  end
  for _, s in ipairs(settings) do
    if not ARDOUR.LuaAPI.set_processor_param(plugin, s.index, s.value) then
      error("cannot set parameter " .. s.index .. " to " .. s.value)
    end
  end
  -- The engine runs all the time; a VST 3 plug-in hears of a setting in its
  -- next cycle: let every format have it before the export starts.
  ARDOUR.LuaAPI.usleep(200000)

  local export = Session:simple_export()
  export:set_name("export")
  export:set_folder(exportDir)
  export:set_range(0, frames)
  if not export:set_preset(kPreset) then error("Ardour did not find the export preset " .. kPreset) end
  if not export:check_outputs() then error("the master bus has no outputs to export") end
  if not export:run_export() then error("the export failed") end
  print("session.lua: exported " .. frames .. " frames at " .. input.rate .. " Hz through " .. pluginId)
end
