// The files the page reads and writes. The render is written as the renderer
// writes its default output, byte for byte: a 32-bit float WAV with a fact
// chunk and, where libsndfile keeps room for a PEAK chunk that the renderer
// leaves out, a PAD chunk of the same size (8 + 8 a channel bytes).

// A 32-bit float WAV of 'channels' (Float32Arrays of equal length) at 'sampleRate'.
export function floatWav(channels, sampleRate) {
  const count = channels.length;
  const frames = channels[0].length;
  const pad = 8 + 8 * count;
  const header = 12 + 24 + 12 + 8 + pad + 8;
  const dataBytes = frames * count * 4;
  const buffer = new ArrayBuffer(header + dataBytes);
  const view = new DataView(buffer);
  let at = 0;
  const tag = (text) => { for (const c of text) view.setUint8(at++, c.charCodeAt(0)); };
  const u32 = (v) => { view.setUint32(at, v, true); at += 4; };
  const u16 = (v) => { view.setUint16(at, v, true); at += 2; };
  tag('RIFF'); u32(header + dataBytes - 8); tag('WAVE');
  tag('fmt '); u32(16); u16(3); u16(count); u32(sampleRate); u32(sampleRate * count * 4); u16(count * 4); u16(32);
  tag('fact'); u32(4); u32(frames);
  tag('PAD '); u32(pad); at += pad;
  tag('data'); u32(dataBytes);
  const samples = new Float32Array(buffer, header);
  for (let c = 0; c < count; c += 1) {
    const channel = channels[c];
    for (let i = 0, j = c; i < frames; i += 1, j += count) samples[j] = channel[i];
  }
  return buffer;
}

function text(bytes, at, length) { return String.fromCharCode(...bytes.subarray(at, at + length)); }

// A WAV file's samples read as the renderer reads them (libsndfile's
// normalised samples, rounded to 32-bit floats): integers over 2^(bits-1),
// 8-bit ones unsigned around 128, floats as they are. Browsers' decoders do
// not all divide so (Chromium divides positive 16-bit samples by 32767), so
// the page reads WAV itself. Returns { sampleRate, channels: Float32Array[] },
// or null for a file that is not WAV; throws for a WAV it cannot read.
export function readWav(bytes) {
  if (bytes.length < 12 || text(bytes, 0, 4) !== 'RIFF' || text(bytes, 8, 4) !== 'WAVE') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let format = null, data = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = text(bytes, at, 4), size = view.getUint32(at + 4, true);
    if (id === 'fmt ' && size >= 16) {
      let tag = view.getUint16(at + 8, true);
      // WAVE_FORMAT_EXTENSIBLE: the format is the first two bytes of the sub-format.
      if (tag === 0xfffe && size >= 40) tag = view.getUint16(at + 32, true);
      format = { tag, channels: view.getUint16(at + 10, true), sampleRate: view.getUint32(at + 12, true),
                 blockAlign: view.getUint16(at + 20, true), bits: view.getUint16(at + 22, true) };
    } else if (id === 'data') {
      data = { at: at + 8, size: Math.min(size, bytes.length - at - 8) };
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (!format || !data) throw new Error('the WAV file has no format or no data chunk');
  const { tag, channels, bits, blockAlign } = format;
  const bytesPerSample = bits / 8;
  const read = {
    '1:8': (at) => (view.getUint8(at) - 128) / 128,
    '1:16': (at) => view.getInt16(at, true) / 32768,
    '1:24': (at) => ((view.getUint8(at) | (view.getUint8(at + 1) << 8) | (view.getInt8(at + 2) << 16))) / 8388608,
    '1:32': (at) => view.getInt32(at, true) / 2147483648,
    '3:32': (at) => view.getFloat32(at, true),
    '3:64': (at) => view.getFloat64(at, true),
  }[`${tag}:${bits}`];
  if (!read || blockAlign !== channels * bytesPerSample)
    throw new Error(`this WAV holds ${bits}-bit samples of format ${tag}, which the page does not read`);
  if (channels < 1 || channels > 2) throw new Error(`Ferrowind is stereo, and this file has ${channels} channels`);
  const frames = Math.floor(data.size / blockAlign);
  const out = Array.from({ length: channels }, () => new Float32Array(frames));
  for (let i = 0, at = data.at; i < frames; i += 1)
    for (let c = 0; c < channels; c += 1, at += bytesPerSample) out[c][i] = read(at);
  return { sampleRate: format.sampleRate, channels: out };
}

// A FLAC file's rate and bits a sample, from its STREAMINFO block, or null.
export function flacStreamInfo(bytes) {
  if (bytes.length < 42 || text(bytes, 0, 4) !== 'fLaC' || (bytes[4] & 0x7f) !== 0) return null;
  const sampleRate = (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4);
  const bits = (((bytes[20] & 1) << 4) | (bytes[21] >> 4)) + 1;
  return { sampleRate, bits };
}

// A browser decodes FLAC to floats in its own way: some divide by 2^(bits-1),
// Chromium divides positive samples by 2^(bits-1) - 1. The integer comes
// back from either (the float holds it to within far less than a half), and
// is divided as the renderer divides it. Works in place.
export function asRendererReads(channel, bits) {
  const full = 2 ** (bits - 1);
  for (let i = 0; i < channel.length; i += 1) {
    const f = channel[i];
    let x = Math.round(f * full);
    if (Math.fround(x / full) !== f) {
      const y = Math.round(f * (full - 1));
      if (Math.fround(y / (full - 1)) === f) x = y;
    }
    channel[i] = x / full;
  }
  return channel;
}
