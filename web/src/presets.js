// The preset bank the page offers. The bank itself is made elsewhere in the
// tree (presets/); until it is here this list is empty and the page hides its
// preset menu. Each entry: { name, values: ten numbers from 0 to 1 in
// parameter order }.
export const PRESETS = [];
