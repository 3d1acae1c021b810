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

// The sample rate a WAV or FLAC file declares, or 0 where it is neither (the
// browser's decoder then reads it at the audio context's rate).
export function declaredSampleRate(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const text = (at, length) => String.fromCharCode(...bytes.subarray(at, at + length));
  if (bytes.length >= 12 && (text(0, 4) === 'RIFF' || text(0, 4) === 'RF64') && text(8, 4) === 'WAVE') {
    for (let at = 12; at + 8 <= bytes.length;) {
      const size = view.getUint32(at + 4, true);
      if (text(at, 4) === 'fmt ' && at + 16 <= bytes.length) return view.getUint32(at + 12, true);
      at += 8 + size + (size & 1);
    }
    return 0;
  }
  // FLAC: "fLaC", then the STREAMINFO block, whose rate is 20 bits from its 10th byte.
  if (bytes.length >= 26 && text(0, 4) === 'fLaC' && (bytes[4] & 0x7f) === 0)
    return (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4);
  return 0;
}
