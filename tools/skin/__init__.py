"""The skin's tooling: the table of its facts (table.py), the drawing primitives
(draw.py), the painters of the pictures (painters.py), palette reduction and the
resource script (palette.py). tools/gen_skin.py and tools/gen_layout.py use it."""
