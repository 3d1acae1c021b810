// Renders a whole file offline, as ferrowind-render does: a fresh instance
// seeded as a fresh process is (rand() after srand(1)), the setting applied,
// then blocks of 8192 frames (the last one shorter) on 32-bit samples. A mono
// source feeds both inputs and is written from the left output; a stereo one
// from both. The result is the renderer's 32-bit float WAV.
import { Ferrowind, MOST_FRAMES, demoSignal, instantiateSync } from './ferrowind-core.js';
import { floatWav } from './wav.js';

const BLOCK_FRAMES = 8192;
let library = null;

function render(source, values) {
  const ferrowind = new Ferrowind(library, source.sampleRate);
  try {
    values.forEach((value, index) => ferrowind.setParameter(index, value));
    const frames = source.channels[0].length;
    const written = source.channels.map(() => new Float32Array(frames));
    const inputs = [new Float32Array(MOST_FRAMES), new Float32Array(MOST_FRAMES)];
    const outputs = [new Float32Array(MOST_FRAMES), new Float32Array(MOST_FRAMES)];
    for (let start = 0; start < frames; start += BLOCK_FRAMES) {
      const count = Math.min(BLOCK_FRAMES, frames - start);
      for (let input = 0; input < 2; input += 1) {
        const channel = source.channels[source.channels.length === 1 ? 0 : input];
        inputs[input].set(channel.subarray(start, start + count));
      }
      ferrowind.process(inputs, outputs, count);
      written.forEach((out, c) => out.set(outputs[c].subarray(0, count), start));
      if (start / BLOCK_FRAMES % 16 === 15) postMessage({ progress: (start + count) / frames });
    }
    return floatWav(written, source.sampleRate);
  } finally {
    ferrowind.destroy();
  }
}

onmessage = ({ data }) => {
  try {
    if (data.module) {
      library = instantiateSync(data.module);
      postMessage({ ready: true });
      return;
    }
    const source = data.demo ? demoSignal(library) : { sampleRate: data.sampleRate, channels: data.channels };
    const wav = render(source, data.values);
    postMessage({ wav, id: data.id }, [wav]);
  } catch (error) {
    postMessage({ error: String(error && error.message || error), id: data.id });
  }
};
