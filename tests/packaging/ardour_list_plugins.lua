-- ardour7-lua ardour_list_plugins.lua
-- Prints one line for each VST 2.4, VST 3 and LV2 plug-in that Ardour's
-- plug-in manager lists, as Ardour's own plug-in list shows them:
--   plugin|TYPE|PATH|UNIQUE ID|NAME
-- Ardour lists what its scanners' caches hold for the plug-ins it finds on
-- its search paths (its own defaults, or LXVST_PATH, VST3_PATH and LV2_PATH),
-- so run ardour-vst-scanner or ardour-vst3-scanner on a VST file first, as
-- Ardour's own plug-in scan does.
local types = { [ARDOUR.PluginType.LXVST] = "LXVST", [ARDOUR.PluginType.VST3] = "VST3",
                [ARDOUR.PluginType.LV2] = "LV2" }
assert(AudioEngine:set_backend("None (Dummy)", "", ""))
assert(AudioEngine:start(false) == 0)
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if types[p.type] then print(string.format("plugin|%s|%s|%s|%s", types[p.type], p.path, p.unique_id, p.name)) end
end
