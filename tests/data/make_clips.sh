#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the tiny clips the media tests play. Every video frame shows the
# clip's colour in its top half and its frame number in the bottom half as
# eight bars, most significant bit on the left, white for 1 and black for 0.
# The MPEG clips carry a thin band of noise above the bars: it makes every
# frame big enough for a pack of its own, so each frame has its time stamp
# as in real movies (the muxer stamps only the first frame starting in a pack).
set -euo pipefail
cd "$(dirname "$0")"

# bars W H: drawbox filters that paint frame number n as eight bars.
bars() {
  local w=$1 h=$2 f="" k
  for k in 0 1 2 3 4 5 6 7; do
    f+=",drawbox=x=$(((7 - k) * w / 8)):y=$((h / 2)):w=$((w / 8)):h=$((h / 2)):color=white:t=fill"
    f+=":enable='gte(mod(n\,$((2 ** (k + 1))))\,$((2 ** k)))'"
  done
  echo "$f"
}

# pattern COLOUR W H RATE SECONDS
pattern() {
  echo "color=c=$1:s=$2x$3:r=$4:d=$5,drawbox=x=0:y=$(($3 / 2)):w=$2:h=$(($3 / 2)):color=black:t=fill$(bars "$2" "$3")"
}

# noise W H RATE SECONDS: the band, four rows high.
noise() {
  echo "color=c=gray:s=$1x4:r=$3:d=$4,noise=alls=80:allf=t+u"
}

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# MPEG-1 program stream with MP2 sound: red, 320x240, 25 fps, 50 frames.
# Open GOPs: the B-frames before each I-frame need the GOP before.
ff -f lavfi -i "$(pattern red 320 240 25 2)" -f lavfi -i "$(noise 320 240 25 2)" -f lavfi -i "sine=f=440:d=2" \
  -filter_complex "[0][1]overlay=0:116[v]" -map "[v]" -map 2 \
  -c:v mpeg1video -q:v 4 -g 12 -bf 2 -c:a mp2 -b:a 64k -ar 44100 -f mpeg red.mpg

# AVI with MPEG-4 part 2 and PCM: blue, 240x180, 25 fps, 40 frames.
ff -f lavfi -i "$(pattern blue 240 180 25 1.6)" -f lavfi -i "sine=f=660:d=1.6:sample_rate=22050" \
  -c:v mpeg4 -q:v 4 -g 12 -c:a pcm_s16le -ac 1 blue.avi

# MPEG-2 program stream, 720x480 with 16:9 display aspect, video only: green, 30000/1001 fps, 30 frames.
ff -f lavfi -i "$(pattern lime 720 480 30000/1001 1.001)" -f lavfi -i "$(noise 720 480 30000/1001 1.001)" \
  -filter_complex "[0][1]overlay=0:236" -c:v mpeg2video -q:v 8 -g 15 -bf 2 -aspect 16:9 -f vob wide.mpg

# MPEG program stream with MP2 sound only, 1.5 s.
ff -f lavfi -i "sine=f=330:d=1.5" -c:a mp2 -b:a 64k -ar 44100 -f mpeg sound.mpg

# Random bytes under a movie's name.
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 4096; i++) printf "%c", int(rand() * 256) }' > garbage.avi

# MPEG-1 program stream with a 1 kHz tone at half of full scale, 2 s: grey,
# 160x120, 25 fps. Its level is -9 dB RMS of full scale; MP2 keeps that within 0.2 dB.
ff -f lavfi -i "color=c=gray:s=160x120:r=25:d=2" -f lavfi -i "aevalsrc=0.5*sin(2*PI*1000*t):s=44100:d=2" \
  -c:v mpeg1video -q:v 8 -c:a mp2 -b:a 64k -f mpeg tone.mpg

# patch FILE OFFSET BYTES: overwrites bytes in place (BYTES as printf escapes).
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# at FILE CHUNK: the offset of the first chunk of that name (its data starts 8 bytes later).
at() { LC_ALL=C grep -obUa "$2" "$1" | head -n 1 | cut -d: -f1; }

# A tiny yellow MPEG-4 AVI, 64x48, 25 fps, 20 frames, that claims 0xFFFFFFFF
# frames: in the main header, the stream header and the OpenDML header.
ff -f lavfi -i "color=c=yellow:s=64x48:r=25:d=0.8" -c:v mpeg4 -q:v 4 -g 12 endless.avi
patch endless.avi $(($(at endless.avi avih) + 8 + 16)) '\xff\xff\xff\xff'
patch endless.avi $(($(at endless.avi strh) + 8 + 32)) '\xff\xff\xff\xff'
patch endless.avi $(($(at endless.avi dmlh) + 8)) '\xff\xff\xff\xff'

# Raw video that claims 65535x65535 (8x8 in truth), no sound: nothing in it can be played.
ff -f lavfi -i "color=c=white:s=8x8:r=25:d=0.2" -c:v rawvideo -pix_fmt bgr24 huge.avi
patch huge.avi $(($(at huge.avi avih) + 8 + 32)) '\xff\xff\x00\x00\xff\xff\x00\x00'
patch huge.avi $(($(at huge.avi strh) + 8 + 52)) '\xff\xff\xff\xff'
patch huge.avi $(($(at huge.avi strf) + 8 + 4)) '\xff\xff\x00\x00\xff\xff\x00\x00'
