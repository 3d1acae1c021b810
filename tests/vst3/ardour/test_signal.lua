ardour {
	["type"]    = "dsp",
	name        = "Ferrowind Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "mossbridge",
	description = [[Stereo test noise for the session tests, a function of the timeline position alone, silent while the transport stands]]
}

-- The same integer noise as session_audio.cpp writes: 24-bit values that
-- are exact in a float, kept at least 2^-9 away from zero so that no sample
-- meets the plug-in's input guard.

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_run (ins, outs, n_samples)
	local rolling = Session:transport_rolling ()
	local pos = Session:transport_sample ()
	for c = 1, 2 do
		local o = outs[c]:array ()
		for i = 1, n_samples do
			if rolling then
				local h = ((pos + i - 1) * 2654435761 + c * 40503) & 0xFFFFFFFF
				h = h ~ (h >> 15)
				h = (h * 2246822519) & 0xFFFFFFFF
				h = h ~ (h >> 13)
				local bits = (h >> 8) - 8388608
				if bits > -16384 and bits < 16384 then
					bits = bits < 0 and bits - 32768 or bits + 32768
				end
				o[i] = bits / 8388608 * 0.5
			else
				o[i] = 0
			end
		end
	end
end
