// Ferrowind in real time: the audio worklet's processor runs the module on
// each 128-frame quantum. It always processes, so that switching to the dry
// signal and back is instant and the state runs on; the dry signal is scaled
// to the processed one's level (both measured over about 400 ms), so that
// the comparison is of the sound, not of loudness. Messages from the page
// set parameters and the switch; nothing here allocates per quantum (the
// level report, four times a second, is the one message it sends).
import { Ferrowind, instantiateSync } from './ferrowind-core.js';

class FerrowindProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const library = instantiateSync(options.processorOptions.module);
    this.ferrowind = new Ferrowind(library, sampleRate);
    this.inputs = [new Float32Array(128), new Float32Array(128)];
    this.outputs = [new Float32Array(128), new Float32Array(128)];
    this.dry = false;
    this.dryPower = 0;
    this.wetPower = 0;
    this.matchedGain = 1;
    // A one-pole average of the power per sample, 0.4 s to settle.
    this.smoothing = Math.exp(-1 / (0.4 * sampleRate));
    // The page shows the levels about four times a second.
    this.framesToReport = 0;
    this.port.onmessage = ({ data }) => {
      if (data.parameter !== undefined) this.ferrowind.setParameter(data.parameter, data.value);
      if (data.dry !== undefined) this.dry = data.dry;
      if (data.reset) this.ferrowind.reset();
    };
  }

  process(inputList, outputList) {
    const input = inputList[0];
    const output = outputList[0];
    if (!output || output.length === 0) return true;
    const frames = output[0].length;
    for (let c = 0; c < 2; c += 1) {
      const source = input && input.length > 0 ? input[Math.min(c, input.length - 1)] : null;
      if (source) this.inputs[c].set(source);
      else this.inputs[c].fill(0);
    }
    this.ferrowind.process(this.inputs, this.outputs, frames);
    const a = this.smoothing;
    let dryPower = this.dryPower, wetPower = this.wetPower;
    for (let i = 0; i < frames; i += 1) {
      const d = (this.inputs[0][i] ** 2 + this.inputs[1][i] ** 2) / 2;
      const w = (this.outputs[0][i] ** 2 + this.outputs[1][i] ** 2) / 2;
      dryPower = a * dryPower + (1 - a) * d;
      wetPower = a * wetPower + (1 - a) * w;
    }
    this.dryPower = dryPower;
    this.wetPower = wetPower;
    const target = dryPower > 1e-12 ? Math.min(Math.sqrt(wetPower / dryPower), 16) : this.matchedGain;
    for (let c = 0; c < output.length; c += 1) {
      const wet = this.outputs[Math.min(c, 1)];
      const dry = this.inputs[Math.min(c, 1)];
      const out = output[c];
      let gain = this.matchedGain;
      const step = (target - gain) / frames;
      for (let i = 0; i < frames; i += 1) {
        gain += step;
        out[i] = this.dry ? dry[i] * gain : wet[i];
      }
    }
    this.matchedGain = target;
    this.framesToReport -= frames;
    if (this.framesToReport <= 0) {
      this.framesToReport = Math.round(sampleRate / 4);
      this.port.postMessage({ dryPower, wetPower });
    }
    return true;
  }
}

registerProcessor('ferrowind', FerrowindProcessor);
