#!/usr/bin/env bash
# Checks that instructions beyond the x86 baseline (VEX and EVEX encodings,
# ymm/zmm/mask registers, SSE3 to SSE4.2, POPCNT, LZCNT, BMI, MOVBE and the
# like) appear only in the AVX2 block processor's own functions: functions
# internal to the AVX2 unit (local symbols naming its namespace) that run only
# once the dispatcher has found the CPU able. An inline function of a shared
# header compiled in that unit would be a weak copy that the linker may keep
# for the whole program, and a load-time constructor there runs on every CPU;
# both show here as beyond-baseline code outside the processor.
#
# usage: check_processor_isolation.sh OBJDUMP NM AVX2_OBJECT [FILE...]
#   AVX2_OBJECT  the AVX2 unit's object file: must hold AVX2 code, all of it
#                in local functions of the processor
#   FILE         libraries, archives or executables built from it: any
#                beyond-baseline code in them must be the processor's
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 OBJDUMP NM AVX2_OBJECT [FILE...]" >&2
    exit 2
fi
objdump=$1
nm=$2
avx2_object=$3
shift 3
processor_namespace='ferrowind::avx2::(anonymous namespace)'

# Prints "function<TAB>first beyond-baseline instruction" for each function
# that has one.
beyond_baseline() {
    "$objdump" -d -C --no-show-raw-insn "$1" | awk -F '\t' '
        function later_isa(m, insn) {
            if (m ~ /^v/ || insn ~ /%[yz]mm[0-9]|%k[0-7]/) return 1
            # (tzcnt is not here: compilers emit it as "rep bsf", which older
            # processors run as bsf.)
            if (m ~ /^(popcnt|lzcnt|movbe|crc32|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|adcx|adox)[bwlq]?$/) return 1
            if (m ~ /^(addsubp[sd]|haddp[sd]|hsubp[sd]|lddqu|movddup|movshdup|movsldup|fisttp)/) return 1
            if (m ~ /^(pabs[bwd]|palignr|phadd|phsub|pmaddubsw|pmulhrsw|pshufb|psign[bwd])/) return 1
            if (m ~ /^(blendp[sd]|blendvp[sd]|dpp[sd]|extractps|insertps|movntdqa|mpsadbw|packusdw|pblendvb|pblendw)/) return 1
            if (m ~ /^(pcmpeqq|pcmpgtq|pextr[bdq]|pinsr[bdq]|phminposuw|pmaxs[bd]|pmaxu[dw]|pmins[bd]|pminu[dw])/) return 1
            if (m ~ /^(pmovsx|pmovzx|pmuldq|pmulld|ptest|round[sp][sd]|pcmp[ei]str[im]|aes|pclmul|sha1|sha256)/) return 1
            return 0
        }
        /^[0-9a-f]+ <.*>:$/ {
            fn = substr($0, index($0, "<") + 1)
            fn = substr(fn, 1, length(fn) - 2)
            # A section name (data such as .gcc_except_table placed in the code
            # section of a Windows image) is not a function.
            skip = fn ~ /^\./
            next
        }
        skip { next }
        # GNU objdump: "  addr:<TAB>mnemonic operands"; llvm-objdump pads the
        # address and puts a tab between mnemonic and operands.
        NF >= 2 && $1 ~ /^ *[0-9a-f]+: *$/ {
            insn = $2
            for (f = 3; f <= NF; f++) insn = insn " " $f
            n = split(insn, word, " ")
            i = 1
            while (i < n && word[i] ~ /^(rep|repz|repnz|repe|repne|lock|notrack|bnd|data16|addr32|cs|ds|es|fs|gs|ss|rex.*)$/) i++
            if (later_isa(word[i], insn) && !(fn in seen)) {
                seen[fn] = 1
                print fn "\t" insn
            }
        }'
}

# Prints the demangled names of the local (internal) code symbols.
local_functions() {
    "$nm" -C --defined-only "$1" | awk '$2 == "t" { sub(/^[^ ]* [^ ]* /, ""); print }'
}

failed=0
check() {
    local file=$1 role=$2
    local flagged locals count=0
    flagged=$(beyond_baseline "$file")
    locals=$(local_functions "$file")
    while IFS=$'\t' read -r fn insn; do
        [ -n "$fn" ] || continue
        count=$((count + 1))
        if [[ "$fn" != *"$processor_namespace"* ]] || ! grep -qxF -- "$fn" <<<"$locals"; then
            echo "FAIL: $file: '$fn' is not the AVX2 processor's own code but holds '$insn'"
            failed=1
        fi
    done <<<"$flagged"
    if [ "$role" = processor ] && [ "$count" -eq 0 ]; then
        echo "FAIL: $file holds no AVX2 code: were its compiler flags applied?"
        failed=1
    fi
    echo "$file: $count functions with instructions beyond the baseline, checked"
}

check "$avx2_object" processor
for file in "$@"; do check "$file" built; done
if [ "$failed" -ne 0 ]; then
    echo "Instructions beyond the x86 baseline outside the AVX2 processor: on a CPU without them the"
    echo "library would crash. Keep the AVX2 unit to internal helpers (see core/wavefront/processor.h)."
    exit 1
fi
echo "AVX2 code appears only inside the AVX2 processor."
