# Error cases of the layered looks in `lumoconv effect`.
list(APPEND cases
  "effect tint-soft-darken ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask ${DATA}/tiny_rgb.png|tint-soft-darken takes 2 masks, got 1"
  "effect curve-screen ${DATA}/tiny_rgb.png ${WORK_DIR}/out.png --mask a.png --mask b.png|curve-screen takes 1 mask, got 2"
)
