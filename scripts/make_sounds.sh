#!/usr/bin/env bash
# Synthesizes Tokbell's two sounds from scratch (no recordings, no samples) into assets/music/:
#   tokbell.mp3                      0.2 s temple-woodblock knock: three damped inharmonic sine modes
#                                    (640/1005/1840 Hz, exponential decay, slight pitch drop on impact)
#                                    plus a ~1 ms band-passed noise click; the attack is at sample 0.
#   the_great_compassion_mantra.mp3  48 s meditative loop: an A2 (110 Hz) drone with a fifth and a
#                                    sub-octave, its harmonics shaped by a slowly moving vowel formant
#                                    (u-o-a) and a gentle tremolo, under a slow A-minor-pentatonic
#                                    chant melody (sine with soft odd/even overtones, soft envelopes,
#                                    light vibrato), in a stereo reverb, peak -6 dBFS.
# Choices: 44.1 kHz throughout (CD rate, GStreamer's usual mixing rate, no resampling on playback);
# the knock is mono (one point source) CBR 128 kbps, the mantra stereo (only for the reverb's width)
# CBR 128 kbps joint stereo (~0.8 MB). The samples are computed with awk (sums of sines, a fixed-seed
# Park-Miller generator for the click noise), so every run gives the same files.
# Start and seam: lame always delays its output by 576 + 529 samples and pads the last frame; it
# records both in its LAME/Info tag, which is kept (no -t), and a gapless decoder (GStreamer 1.22 of
# Debian 12, which Tokbell plays through; also mpg123, ffmpeg) cuts them off: the knock starts on its
# first sample and the loop has its exact length. sox's libmad ignores the tag and plays 51 ms of
# silence first (tag frame + delay); --check allows for that. No lame flag removes the delay itself.
# Loop: every drone frequency and LFO rate is a whole multiple of 1/48 Hz, so the dry signal is exactly
# periodic; two periods go through the reverb and the second is kept, so the reverb tail of the end
# flows into the start exactly as in an endless repeat; melody notes stay clear of the seam.
# Usage: scripts/make_sounds.sh           build both files, then print the checks
#        scripts/make_sounds.sh --check   only print the checks (durations, peak/RMS, start, seam)
# Needs sox, lame, awk (Debian: apt-get install sox libsox-fmt-mp3 lame); gst-launch-1.0
# (gstreamer1.0-tools) is used by --check when present, to decode the way the program does.
set -euo pipefail
export LC_ALL=C

cd "$(dirname "$0")/.."
out=assets/music
knock=$out/tokbell.mp3
mantra=$out/the_great_compassion_mantra.mp3
sr=44100

for tool in sox lame awk; do
  command -v "$tool" >/dev/null || { echo "make_sounds.sh: $tool is missing (apt-get install sox libsox-fmt-mp3 lame)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

make_knock() {
  # Three modes of a hollow block, each e^(-t/tau), starting at phase 0 (full level within 0.4 ms),
  # with a 2 % pitch drop that relaxes in 10 ms; plus a 1 ms noise burst through a 3.2 kHz band-pass.
  awk -v sr=$sr -v n=$((sr / 5)) 'BEGIN {
    pi = 3.14159265358979
    split("640 1005 1840", f, " "); split("0.040 0.022 0.008", tau, " "); split("1.0 0.55 0.22", a, " ")
    # RBJ band-pass biquad, 3.2 kHz, Q 1.2
    w = 2 * pi * 3200 / sr; al = sin(w) / (2 * 1.2); a0 = 1 + al
    b0 = al / a0; b2 = -al / a0; a1 = -2 * cos(w) / a0; a2 = (1 - al) / a0
    x1 = x2 = y1 = y2 = 0; seed = 20240611
    print "; Sample Rate " sr; print "; Channels 1"
    for (i = 0; i < n; i++) {
      t = i / sr; v = 0
      for (k = 1; k <= 3; k++)
        v += a[k] * exp(-t / tau[k]) * sin(2 * pi * f[k] * (t + 0.02 * 0.010 * (1 - exp(-t / 0.010))))
      seed = (seed * 16807) % 2147483647
      x = (t < 0.006) ? (seed / 2147483647 * 2 - 1) * exp(-t / 0.001) : 0
      y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
      x2 = x1; x1 = x; y2 = y1; y1 = y
      printf "0 %.8f\n", 0.42 * v + 0.9 * y
    }
  }' >"$tmp/knock.dat"
  # Smooth the very end to true silence, peak at -3 dBFS (headroom for the encoder's overshoot).
  sox -R "$tmp/knock.dat" -b 16 "$tmp/knock.wav" fade h 0 0.2 0.05 gain -n -3
  lame --quiet --noreplaygain -m m -b 128 -q 0 "$tmp/knock.wav" "$knock"
}

make_mantra() {
  # One dry period of exactly 48 s, mono. Drone: A2 harmonics 1..14, E3 (the fifth) harmonics 1..6,
  # A1 sub-octave, a slightly detuned A2 (+1/12 Hz: a 12 s slow beat). Harmonic weights follow two
  # vowel formants that glide u -> a -> u every 24 s; tremolo every 8 s; the fifth breathes every 16 s.
  # Melody: 0.8 s beats, three 16-beat phrases from 3.2 s to 41.6 s (releases end by 42.8 s).
  awk -v sr=$sr -v len=48 'BEGIN {
    pi = 3.14159265358979; n = sr * len; P = n
    # notes: start beat, beats, MIDI note (A3 57, C4 60, D4 62, E4 64, G4 67, A4 69, G3 55)
    nn = split("4 2 64  6 1 62  7 1 60  8 2 62  10 2 57  12 1 60  13 1 62  14 1 64  15 1 67  16 4 64 " \
               "20 2 67  22 1 69  23 1 67  24 2 64  26 2 62  28 1 64  29 1 62  30 1 60  31 1 57  32 4 62 " \
               "36 2 64  38 1 62  39 1 60  40 2 62  42 2 57  44 1 60  45 1 62  46 1 60  47 1 55  48 4 57", m, " ") / 3
    beat = 0.8; att = 0.35; rel = 1.2
    for (j = 1; j <= nn; j++) {
      ns[j] = m[3*j-2] * beat; nd[j] = m[3*j-1] * beat; nf[j] = 440 * 2 ^ ((m[3*j] - 69) / 12)
    }
    print "; Sample Rate " sr; print "; Channels 1"
    first = 1
    for (i = 0; i < n; i++) {
      t = i / sr
      if (i % 32 == 0) {                     # control rate (1.4 kHz) for the slow envelopes
        vow = 0.5 - 0.5 * cos(2 * pi * t / 24)
        F1 = 320 + 430 * vow; F2 = 800 + 350 * vow
        for (h = 1; h <= 14; h++) {
          fh = 110 * h
          wa[h] = (0.3 + exp(-((fh - F1) / 130) ^ 2) + 0.6 * exp(-((fh - F2) / 170) ^ 2)) / h ^ 1.1
        }
        for (h = 1; h <= 6; h++) {
          fh = 165 * h
          we[h] = (0.3 + exp(-((fh - F1) / 130) ^ 2) + 0.6 * exp(-((fh - F2) / 170) ^ 2)) / h ^ 1.3
        }
        trem = 1 + 0.10 * sin(2 * pi * t / 8)
        fifth = 0.20 + 0.10 * sin(2 * pi * t / 16 - pi / 2)
      }
      # phases as exact integer cycles mod the period: k/48 Hz for k = f * 48
      d = 0
      for (h = 1; h <= 14; h++) d += wa[h] * sin(2 * pi * ((110 * 48 * h * i) % P) / P)
      e = 0
      for (h = 1; h <= 6; h++) e += we[h] * sin(2 * pi * ((165 * 48 * h * i) % P) / P)
      s = 0.35 * sin(2 * pi * ((55 * 48 * i) % P) / P) + 0.12 * sin(2 * pi * ((110 * 48 + 4) * i % P) / P)
      v = trem * (0.55 * d + fifth * e + s)
      # melody
      mel = 0
      while (first <= nn && t > ns[first] + nd[first] + rel) first++
      for (j = first; j <= nn && ns[j] <= t; j++) {
        u = t - ns[j]
        if (u >= nd[j] + rel) continue
        env = (u < att) ? 0.5 - 0.5 * cos(pi * u / att) : 1
        env *= exp(-u / 5)
        if (u > nd[j]) { r = (u - nd[j]) / rel; env *= exp(-3 * r) * (0.5 + 0.5 * cos(pi * r)) }
        vib = (u < 0.5) ? 0 : ((u < 1.2) ? (u - 0.5) / 0.7 : 1)
        ph = 2 * pi * nf[j] * u + vib * (nf[j] * 0.003 / 4.8) * sin(2 * pi * 4.8 * u)
        mel += env * (sin(ph) + 0.18 * sin(2 * ph) - 0.10 * sin(3 * ph) + 0.03 * sin(5 * ph))
      }
      printf "0 %.7f\n", 0.22 * v + 0.30 * mel
    }
  }' >"$tmp/mantra.dat"
  sox -R "$tmp/mantra.dat" -e float -b 32 "$tmp/period.wav"
  # Two periods through a soft low-pass and a stereo reverb; keep the second (steady-state) one.
  sox -R "$tmp/period.wav" "$tmp/period.wav" -b 16 "$tmp/mantra.wav" \
    lowpass -1 5000 channels 2 reverb 55 60 85 100 25 -2 \
    trim $((sr * 48))s $((sr * 48))s gain -n -6
  lame --quiet --noreplaygain -m j -b 128 -q 0 "$tmp/mantra.wav" "$mantra"
}

# "delay padding frames" from an mp3's Info/LAME tag: the encoder delay and end padding in samples,
# and the number of audio frames after the tag frame.
lame_tag() {
  local info lame b0 b1 b2 f0 f1 f2 f3
  info=$(grep -abo -m1 -E 'Info|Xing' "$1" | head -1 | cut -d: -f1)
  lame=$(grep -abo -m1 'LAME3' "$1" | head -1 | cut -d: -f1)
  read -r f0 f1 f2 f3 < <(od -An -tu1 -j $((info + 8)) -N4 "$1")
  read -r b0 b1 b2 < <(od -An -tu1 -j $((lame + 21)) -N3 "$1")
  echo $(((b0 << 4) | (b1 >> 4))) $((((b1 & 15) << 8) | b2)) $(((f0 << 24) | (f1 << 16) | (f2 << 8) | f3))
}

# Decodes an mp3 to 32-bit float WAV the way the program hears it: through GStreamer, which honours
# the LAME tag; without gst-launch-1.0, through sox, whose libmad ignores the tag: it plays the tag
# frame as 1152 silent samples before the delay (the tagged one plus the decoder's 529), which are cut
# here, and it may stop before the last frame.
decode() {
  local f=$1 wav=$2 ch delay pad frames lead len avail
  ch=$(soxi -c "$f")
  if command -v gst-launch-1.0 >/dev/null; then
    gst-launch-1.0 -q filesrc location="$f" ! decodebin ! audioconvert \
      ! audio/x-raw,format=F32LE,channels="$ch" ! filesink location="$tmp/dec.raw" >/dev/null
    sox -t raw -r $sr -e float -b 32 -c "$ch" "$tmp/dec.raw" "$wav"
    echo "decoded with GStreamer (gapless, as Tokbell plays it)"
  else
    read -r delay pad frames < <(lame_tag "$f")
    lead=$((1152 + delay + 529)) len=$((frames * 1152 - delay - pad))
    sox "$f" -e float -b 32 "$tmp/mad.wav"
    avail=$(($(soxi -s "$tmp/mad.wav") - lead))
    [ "$avail" -lt "$len" ] && len=$avail
    sox "$tmp/mad.wav" "$wav" trim ${lead}s ${len}s
    echo "decoded with sox/libmad (no gst-launch-1.0); its lead of $lead samples cut off"
  fi
}

stat_line() { # file [trim args...] -> "peak dBFS / RMS dBFS"
  local f=$1; shift
  sox "$f" -n "$@" stat 2>&1 | awk '
    /^Maximum amplitude/ {mx = $3} /^Minimum amplitude/ {mn = -$3} /^RMS +amplitude/ {r = $3}
    END { p = (mx > mn) ? mx : mn
          printf "peak %.4f (%.1f dBFS), RMS %.5f (%.1f dBFS)", p, (p > 0 ? 20 * log(p) / log(10) : -999), r, (r > 0 ? 20 * log(r) / log(10) : -999) }'
}

check() {
  local f wav n delay pad frames
  for f in "$knock" "$mantra"; do
    echo "== $f: $(stat -c %s "$f") bytes, $(soxi -r "$f") Hz, $(soxi -c "$f") ch, $(soxi -B "$f"), LAME tag delay/padding/frames $(lame_tag "$f")"
    echo "   sox --i (libmad, ignores the tag): $(soxi -d "$f") = $(soxi -s "$f") samples"
    wav=$tmp/$(basename "$f" .mp3).wav
    echo "   $(decode "$f" "$wav")"
    n=$(soxi -s "$wav")
    echo "   decoded: $(soxi -d "$wav") = $n samples; whole file $(stat_line "$wav")"
  done
  wav=$tmp/tokbell.wav
  echo "knock first 1 ms:  $(stat_line "$wav" trim 0 0.001)"
  echo "knock first 5 ms:  $(stat_line "$wav" trim 0 0.005)"
  echo "knock 5-20 ms:     $(stat_line "$wav" trim 0.005 0.015)"
  echo "knock last 20 ms:  $(stat_line "$wav" trim 0.18)"
  wav=$tmp/the_great_compassion_mantra.wav
  n=$(soxi -s "$wav")
  read -r delay pad frames < <(lame_tag "$mantra")
  if [ "$n" -ne $((frames * 1152 - delay - pad)) ]; then
    echo "mantra: the decoder gave $n of $((frames * 1152 - delay - pad)) samples, so the seam is not checked"
    return
  fi
  echo "mantra last 50 ms:  $(stat_line "$wav" trim $((n - sr / 20))s)"
  echo "mantra first 50 ms: $(stat_line "$wav" trim 0 0.05)"
  # The seam as the loop plays it: last 50 ms then first 50 ms. A click would show as a step across
  # the seam far above the steps beside it and the largest step in those 100 ms.
  sox "$wav" "$tmp/tail.wav" trim $((n - sr / 20))s
  sox "$wav" "$tmp/head.wav" trim 0 0.05
  for c in 1 2; do
    sox "$tmp/tail.wav" "$tmp/head.wav" -t dat - remix $c | awk -v seam=$((sr / 20)) -v c=$c '
      NR <= 2 { next }
      { i = NR - 3; v = $2 + 0
        if (i > 0) { d = v - p; if (d < 0) d = -d; st[i] = d; if (d > mx) mx = d }
        p = v }
      END { printf "mantra seam, channel %d: steps around it %.5f %.5f [seam %.5f] %.5f %.5f; largest step in the 100 ms %.5f\n",
                   c, st[seam - 2], st[seam - 1], st[seam], st[seam + 1], st[seam + 2], mx }'
  done
}

if [ "${1:-}" != "--check" ]; then
  mkdir -p "$out"
  make_knock
  make_mantra
fi
check
