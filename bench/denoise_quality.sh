#!/bin/sh
# Denoiser quality next to ffmpeg's hqdn3d and atadenoise: PSNR (ffmpeg's psnr
# filter, all planes) against the clean clip, for a 1920x1080 testsrc2 clip
# with temporal noise at three strengths, and for a photograph panned at five
# speeds, clean and with noise. Every filter runs through a pipe, temporal and
# spatial together.
#
# usage: bench/denoise_quality.sh [LUMOCONV_BINARY] [FRAMES]
# The binary defaults to build/release/tools/lumoconv, FRAMES to 30.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../build/release/tools/lumoconv/lumoconv}
frames=${2:-30}
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "denoise_quality: ffmpeg not found, skipped"
  exit 0
fi
if [ ! -x "$tool" ]; then
  echo "denoise_quality: no tool at $tool (build the 'release' preset first)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The peers' settings, stated once.
HQ_DEFAULT="hqdn3d"
HQ_STRONG="hqdn3d=20:15:30:22"
ATA_DEFAULT="atadenoise"
ATA_STRONG="atadenoise=0a=0.1:0b=0.2:1a=0.1:1b=0.2:2a=0.1:2b=0.2:s=15"

# psnr CLEAN: average PSNR of standard input against CLEAN.
psnr() {
  ffmpeg -nostdin -v info -f yuv4mpegpipe -i - -i "$1" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p' | tail -n 1 | awk '{ printf "%.2f", $1 }'
}

# peer IN FILTER CLEAN
peer() {
  ffmpeg -nostdin -v error -i "$1" -vf "$2" -f yuv4mpegpipe -pix_fmt yuv420p - | psnr "$3"
}

# ours IN CLEAN [denoise options]
ours() {
  in=$1 clean=$2
  shift 2
  "$tool" denoise "$@" "$in" - | psnr "$clean"
}

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v "$frames" \
  -pix_fmt yuv420p -y "$work/clean.y4m"

echo "testsrc2 1920x1080, $frames frames, noise=alls=N:allf=t; PSNR dB against the clean clip"
echo "peers: hqdn3d strong = $HQ_STRONG; atadenoise strong = $ATA_STRONG"
printf '%-8s %7s %10s %10s %10s %10s %10s %10s %10s\n' noise noisy specified "auto" "sigma N/2" \
  hqdn3d hqdn3d-str atadenoise ata-str
for n in 5 10 20; do
  ffmpeg -nostdin -v error -i "$work/clean.y4m" -vf "noise=alls=$n:allf=t" -y "$work/noisy.y4m"
  printf '%-8s %7s %10s %10s %10s %10s %10s %10s %10s\n' "alls=$n" \
    "$(psnr "$work/clean.y4m" <"$work/noisy.y4m")" \
    "$(ours "$work/noisy.y4m" "$work/clean.y4m")" \
    "$(ours "$work/noisy.y4m" "$work/clean.y4m" --strength auto)" \
    "$(ours "$work/noisy.y4m" "$work/clean.y4m" --strength "$(echo "$n" | awk '{print $1 / 2}')")" \
    "$(peer "$work/noisy.y4m" "$HQ_DEFAULT" "$work/clean.y4m")" \
    "$(peer "$work/noisy.y4m" "$HQ_STRONG" "$work/clean.y4m")" \
    "$(peer "$work/noisy.y4m" "$ATA_DEFAULT" "$work/clean.y4m")" \
    "$(peer "$work/noisy.y4m" "$ATA_STRONG" "$work/clean.y4m")"
done

# A clean pan: a window of a photograph moving right by S pixels per frame.
photo=$(python3 -c 'import skimage, os; print(os.path.join(os.path.dirname(skimage.__file__), "data", "astronaut.png"))' 2>/dev/null ||
  /usr/bin/python3 -c 'import skimage, os; print(os.path.join(os.path.dirname(skimage.__file__), "data", "astronaut.png"))' 2>/dev/null || true)
if [ -z "$photo" ] || [ ! -f "$photo" ]; then
  echo "clean pan: no photograph (python3-skimage), skipped"
  exit 0
fi
# pan_row SPEED NOISE: one table row for the pan at SPEED px/frame, with
# noise=alls=NOISE added (none for 0); PSNR against the clean pan.
pan_row() {
  ffmpeg -nostdin -v error -loop 1 -i "$photo" -vf "crop=320:256:x='n*$1':y=128,format=yuv420p" \
    -frames:v 16 -y "$work/pan.y4m"
  in=$work/pan.y4m
  if [ "$2" -gt 0 ]; then
    ffmpeg -nostdin -v error -i "$work/pan.y4m" -vf "noise=alls=$2:allf=t" -y "$work/pan_noisy.y4m"
    in=$work/pan_noisy.y4m
  fi
  printf '%-8s %7s %10s %10s %10s %10s %10s %10s\n' "$1" \
    "$(psnr "$work/pan.y4m" <"$in")" \
    "$(ours "$in" "$work/pan.y4m")" \
    "$(ours "$in" "$work/pan.y4m" --strength auto)" \
    "$(peer "$in" "$HQ_DEFAULT" "$work/pan.y4m")" \
    "$(peer "$in" "$HQ_STRONG" "$work/pan.y4m")" \
    "$(peer "$in" "$ATA_DEFAULT" "$work/pan.y4m")" \
    "$(peer "$in" "$ATA_STRONG" "$work/pan.y4m")"
}
for noise in 0 10; do
  echo
  if [ "$noise" -eq 0 ]; then
    echo "clean pan of $(basename "$photo"), 320x256 window, 16 frames; PSNR dB against the input"
  else
    echo "the same pan with noise=alls=$noise:allf=t; PSNR dB against the clean pan"
  fi
  printf '%-8s %7s %10s %10s %10s %10s %10s %10s\n' "px/frame" input specified "auto" hqdn3d hqdn3d-str \
    atadenoise ata-str
  for s in 1 2 4 7 12; do pan_row "$s" "$noise"; done
done
