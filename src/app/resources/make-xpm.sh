#!/usr/bin/env bash
# Writes hostlens.xpm, the program's own 32 x 32 window icon of at most 16 colours (the Windows
# build makes its .ico from it), from icons/hostlens-32.svg: drawn by rsvg-convert, its alpha cut
# at one half, its colours reduced to 15 without dithering, plus None for the transparent pixels.
# The result is committed; run this again after changing that SVG (needs librsvg2-bin and
# ImageMagick).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
convert=(convert)
[ -x /usr/bin/convert ] && convert=(/usr/bin/convert) # not a stand-in earlier on PATH

rsvg-convert -w 32 -h 32 -o "$scratch/drawn.png" "$here/icons/hostlens-32.svg"
"${convert[@]}" "$scratch/drawn.png" -alpha extract -threshold 50% "$scratch/mask.png"
"${convert[@]}" "$scratch/drawn.png" -background white -alpha remove -dither None -colors 15 \
    "$scratch/mask.png" -alpha off -compose CopyOpacity -composite txt:- |
    awk -v q='"' '
        # ImageMagick text: "x,y: (...)  #RRGGBBAA  name"
        /^#/ { next }
        {
            split($1, at, /[,:]/); x = at[1]; y = at[2]
            colour = substr($3, 2, 6); alpha = substr($3, 8, 2)
            key = alpha == "00" ? "None" : "#" toupper(colour)
            if (!(key in code)) { code[key] = substr(chars, ++n, 1); order[n] = key }
            pixel[y, x] = code[key]; if (x + 1 > w) w = x + 1; if (y + 1 > h) h = y + 1
        }
        BEGIN { chars = ".abcdefghijklmnopqrstuvwxyz" }
        END {
            print "/* XPM */"
            print "static const char *const hostlens_xpm[] = {"
            printf "%s%d %d %d 1%s,\n", q, w, h, n, q
            for (i = 1; i <= n; i++) printf "%s%s c %s%s,\n", q, code[order[i]], order[i], q
            for (y = 0; y < h; y++) {
                row = ""
                for (x = 0; x < w; x++) row = row pixel[y, x]
                printf "%s%s%s%s\n", q, row, q, y < h - 1 ? "," : ""
            }
            print "};"
        }' >"$here/hostlens.xpm"
