#!/usr/bin/env bash
# Writes the hicolor icon set from hostlens.xpm, the one picture the program carries:
#   icons/hicolor/scalable/apps/ID.svg  the 32 x 32 pixels as squares, one path per colour
#   icons/hicolor/NxN/apps/ID.png       32, 64, 128, 256: each pixel repeated (sharp);
#                                       16, 22, 24: each pixel the average of what it covers
# The results are committed; run this again after changing the XPM (needs ImageMagick).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=org.example.Hostlens
xpm=$here/hostlens.xpm
out=$here/icons/hicolor

mkdir -p "$out/scalable/apps"
# Each row's runs of one colour become "M x y h n v 1 h -n z" in that colour's path.
awk -v q='"' '
    BEGIN { FS = q }
    NF < 3 { next }
    !head { split($2, h, " "); w = h[1]; ht = h[2]; n = h[3]; head = 1; next }
    colours < n {
        colours++; ch = substr($2, 1, 1); split($2, c, " ")
        if (c[3] != "None") { fill[ch] = c[3]; order[++used] = ch }
        next
    }
    y < ht {
        row = $2
        for (x = 0; x < w; x = e) {
            ch = substr(row, x + 1, 1)
            for (e = x + 1; e < w && substr(row, e + 1, 1) == ch; e++) {}
            if (ch in fill) d[ch] = d[ch] sprintf("M%d %dh%dv1h-%dz", x, y, e - x, e - x)
        }
        y++
    }
    END {
        printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", w, ht, w, ht
        print "  <title>Hostlens</title>"
        for (i = 1; i <= used; i++)
            if (order[i] in d) printf "  <path fill=\"%s\" d=\"%s\"/>\n", tolower(fill[order[i]]), d[order[i]]
        print "</svg>"
    }' "$xpm" >"$out/scalable/apps/$id.svg"

convert=(convert)
[ -x /usr/bin/convert ] && convert=(/usr/bin/convert) # not a stand-in earlier on PATH
# No time stamps in the files, so the same XPM always gives the same bytes.
png=(-define png:exclude-chunks=date,time,tIME -strip)
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$out/${size}x${size}/apps"
    if [ $((size % 32)) -eq 0 ]; then
        resize=(-sample "${size}x${size}")
    else
        resize=(-scale "${size}x${size}")
    fi
    "${convert[@]}" "$xpm" "${resize[@]}" "${png[@]}" "PNG32:$out/${size}x${size}/apps/$id.png"
done
