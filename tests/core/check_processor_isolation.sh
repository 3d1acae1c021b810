#!/usr/bin/env bash
# Checks that instructions beyond the x86 baseline (VEX and EVEX encodings,
# ymm/zmm/mask registers, SSE3 to SSE4.2, POPCNT, LZCNT, BMI, MOVBE and the
# like) appear only in the vectorised block processors' own functions:
# functions internal to the AVX2 or the AVX-512 unit (local symbols naming
# its namespace) that run only once the dispatcher has found the CPU able.
# AVX-512 code (zmm, mask and upper-sixteen vector registers, EVEX-only
# instructions) may appear only in the AVX-512 unit's functions, and no fused
# multiply-add anywhere: the processors' bits are those of separate roundings.
# An inline function of a shared header compiled in a processor's unit would
# be a weak copy that the linker may keep for the whole program, and a
# load-time constructor there runs on every CPU; both show here as
# beyond-baseline code outside the processor.
#
# usage: check_processor_isolation.sh OBJDUMP NM AVX2_OBJECT AVX512_OBJECT [FILE...]
#   AVX2_OBJECT    the AVX2 unit's object file: must hold AVX2 code, all of
#                  it in local functions of that processor, and no AVX-512 code
#   AVX512_OBJECT  the AVX-512 unit's object file: must hold AVX-512 code, all
#                  of it in local functions of that processor
#   FILE           libraries, archives or executables built from them: any
#                  beyond-baseline code in them must be the processors'
set -euo pipefail

if [ $# -lt 4 ]; then
    echo "usage: $0 OBJDUMP NM AVX2_OBJECT AVX512_OBJECT [FILE...]" >&2
    exit 2
fi
objdump=$1
nm=$2
avx2_object=$3
avx512_object=$4
shift 4
avx2_namespace='ferrowind::avx2::(anonymous namespace)'
avx512_namespace='ferrowind::avx512::(anonymous namespace)'

# Prints "function<TAB>first beyond-baseline instruction<TAB>first AVX-512
# instruction or -<TAB>first fused instruction or -" for each function that
# has a beyond-baseline one.
beyond_baseline() {
    "$objdump" -d -C --no-show-raw-insn "$1" | awk -F '\t' '
        # Registers only EVEX reaches, masking, and instructions only EVEX encodes.
        function avx512(m, insn) {
            if (insn ~ /%zmm[0-9]|%k[0-7]|%[xy]mm(1[6-9]|2[0-9]|3[01])([^0-9]|$)|\{%k[0-7]\}/) return 1
            if (m ~ /^k(add|and|andn|mov|not|or|ortest|shiftl|shiftr|test|unpck|xnor|xor)[bwdq]$/) return 1
            if (m ~ /^v(align[dq]|blendmp[sd]|pblendm[bwdq]|broadcast[fi](32x[248]|64x[24])|compressp[sd]|pcompress[bwdq]|expandp[sd]|pexpand[bwdq])/) return 1
            if (m ~ /^v(extract[fi](32x[48]|64x[24])|insert[fi](32x[48]|64x[24])|shuf[fi](32x4|64x2)|perm[it]2|permw|permb|pternlog[dq])/) return 1
            if (m ~ /^v(cvt(t)?p[sd]2u?(qq|udq)|cvtu?qq2p[sd]|cvtudq2p[sd]|cvtu?si2s[sd]|cvtt?s[sd]2usi|fixupimm|fpclass|getexp|getmant|range|reduce|rndscale|scalef|rcp14|rsqrt14)/) return 1
            if (m ~ /^v(p(and|andn|or|xor)[dq]|movdq[au](8|16|32|64)|pabsq|pm(ax|in)[su]q|pmullq|psraq|psravq|psllvw|psrlvw|psravw|pro[lr]v?[dq]|pconflict|plzcnt|ptestn?m|pmovm2|pmov[bwdq]2m|pmovu?s?(qd|qw|qb|db|dw|wb)|pcmpu?[bwdq]|pmultishiftqb|popcnt)/) return 1
            return 0
        }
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
            if (later_isa(word[i], insn)) {
                if (!(fn in first)) { first[fn] = insn; order[++count] = fn }
                if (!(fn in wide) && avx512(word[i], insn)) wide[fn] = insn
                if (!(fn in fused) && word[i] ~ /^v(f(n)?m(add|sub|addsub|subadd)[0-9][0-9][0-9][ps][sd])/) fused[fn] = insn
            }
        }
        END {
            for (k = 1; k <= count; k++) {
                fn = order[k]
                print fn "\t" first[fn] "\t" (fn in wide ? wide[fn] : "-") "\t" (fn in fused ? fused[fn] : "-")
            }
        }'
}

# Prints the demangled names of the local (internal) code symbols.
local_functions() {
    "$nm" -C --defined-only "$1" | awk '$2 == "t" { sub(/^[^ ]* [^ ]* /, ""); print }'
}

failed=0
# role: avx2 or avx512 for a processor's own object, built for a binary.
check() {
    local file=$1 role=$2
    local flagged locals count=0 wide=0
    flagged=$(beyond_baseline "$file")
    locals=$(local_functions "$file")
    while IFS=$'\t' read -r fn insn wide_insn fused_insn; do
        [ -n "$fn" ] || continue
        count=$((count + 1))
        local own=
        if grep -qxF -- "$fn" <<<"$locals"; then
            if [[ "$fn" == *"$avx512_namespace"* ]]; then own=avx512; elif [[ "$fn" == *"$avx2_namespace"* ]]; then own=avx2; fi
        fi
        if [ -z "$own" ]; then
            echo "FAIL: $file: '$fn' is not a vectorised processor's own code but holds '$insn'"
            failed=1
        elif [ "$wide_insn" != - ] && [ "$own" != avx512 ]; then
            echo "FAIL: $file: '$fn' is not the AVX-512 processor's own code but holds '$wide_insn'"
            failed=1
        fi
        if [ "$wide_insn" != - ]; then wide=$((wide + 1)); fi
        if [ "$fused_insn" != - ]; then
            echo "FAIL: $file: '$fn' fuses a multiply and an add ('$fused_insn'): the processors round each on its own"
            failed=1
        fi
    done <<<"$flagged"
    if [ "$role" = avx2 ] && [ "$count" -eq 0 ]; then
        echo "FAIL: $file holds no AVX2 code: were its compiler flags applied?"
        failed=1
    fi
    if [ "$role" = avx512 ] && [ "$wide" -eq 0 ]; then
        echo "FAIL: $file holds no AVX-512 code: were its compiler flags applied?"
        failed=1
    fi
    echo "$file: $count functions with instructions beyond the baseline ($wide with AVX-512 ones), checked"
}

check "$avx2_object" avx2
check "$avx512_object" avx512
for file in "$@"; do check "$file" built; done
if [ "$failed" -ne 0 ]; then
    echo "Instructions beyond the x86 baseline outside the vectorised processors (or AVX-512 ones outside"
    echo "the AVX-512 processor): on a CPU without them the library would crash. Keep each processor's"
    echo "unit to internal helpers (see core/wavefront/processor.h)."
    exit 1
fi
echo "AVX2 code appears only inside the AVX2 and AVX-512 processors, AVX-512 code only inside the AVX-512 one."
