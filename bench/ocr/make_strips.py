#!/usr/bin/env python3
"""Renders English subtitle strips as PNG files with their true lines in truth.json.

Styles: outline, shadow, boxed and plain text; sans and serif fonts of 26 to 40 px (DejaVu and
Liberation, Debian's fonts-dejavu-core and fonts-liberation2); one or two lines; speaker prefixes;
backgrounds from flat dark to bright, busy and noisy scenes.
Usage: make_strips.py OUT_DIR [COUNT] [SEED]
"""
import json
import random
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIR = Path("/usr/share/fonts/truetype")
# DejaVu, and Liberation (the metrics of Arial and Times New Roman, common subtitle fonts).
FONTS = [FONT_DIR / "dejavu" / f for f in ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                           "DejaVuSansCondensed.ttf", "DejaVuSerif-Bold.ttf",
                                           "DejaVuSansCondensed-Bold.ttf"]]
FONTS += [FONT_DIR / "liberation2" / f for f in ["LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                                 "LiberationSerif-Regular.ttf", "LiberationSans-Italic.ttf"]]
LINES = [
    "We have to leave before the storm reaches the valley.",
    "I told you, the bridge is out. We'll need another way across.",
    "Where were you last night?",
    "Don't worry about me. Just get the others to safety!",
    "The king's guard will be here by morning.",
    "You really think this old map is going to help us?",
    "It's been twelve years since anyone opened that door.",
    "Keep your voice down, they can hear everything.",
    "That's not what I meant, and you know it.",
    "If we move now, we can reach the camp before dark.",
    "He said he would meet us at the harbour at 9 o'clock.",
    "Listen to me carefully. This is important.",
    "I can't believe you actually did it.",
    "Take the left tunnel. I'll cover you from here.",
    "Is anyone there? Hello?",
    "We lost three ships in the last battle.",
    "Give me the key, and nobody gets hurt.",
    "Thank you. I won't forget this.",
    "The power is out on the entire east side of the city.",
    "Why would she lie to us about the letter?",
    "Follow the river north until you see the tower.",
    "I need 200 more coins before I can buy the sword.",
    "Stay close. The forest is dangerous at night.",
    "You should have told me the truth from the start.",
    "Come on, we don't have much time left!",
    "Nobody leaves this room until I find out who did it.",
    "My father built this house with his own hands.",
    "What are you waiting for? Go!",
    "The signal came from somewhere beyond the mountains.",
    "Do you remember the song our mother used to sing?",
    "I'm not going back there, not ever again.",
    "Check the engine room, then report back to the bridge.",
    "Well, that could have gone better.",
    "Put the weapon down and step away from the car.",
    "Every soldier in this army would die for you.",
    "The doctor says she'll be fine in a few days.",
]
SPEAKERS = ["JOHN", "Mara", "Captain Reyes", "ELLIE", "Old Man", "Guard"]


def background(w, h, rnd):
    kind = rnd.choice(["dark", "bright", "busy", "noise", "gradient"])
    if kind == "dark":
        return Image.new("RGB", (w, h), tuple(rnd.randint(0, 40) for _ in range(3))), kind
    if kind == "noise":
        img = Image.effect_noise((w, h), rnd.randint(30, 80)).convert("RGB")
        return img, kind
    base = tuple(rnd.randint(150, 240) for _ in range(3)) if kind == "bright" else tuple(
        rnd.randint(20, 120) for _ in range(3))
    img = Image.new("RGB", (w, h), base)
    d = ImageDraw.Draw(img)
    if kind == "gradient":
        a, b = [tuple(rnd.randint(0, 255) for _ in range(3)) for _ in range(2)]
        for x in range(w):
            t = x / max(1, w - 1)
            d.line([(x, 0), (x, h)], fill=tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3)))
        return img, kind
    for _ in range(rnd.randint(8, 30)):
        x0, y0 = rnd.randint(-50, w), rnd.randint(-50, h)
        x1, y1 = x0 + rnd.randint(20, 300), y0 + rnd.randint(10, 120)
        col = tuple(rnd.randint(0, 255) for _ in range(3))
        (d.ellipse if rnd.random() < 0.5 else d.rectangle)([x0, y0, x1, y1], fill=col)
    return img.filter(ImageFilter.GaussianBlur(rnd.uniform(1, 6))), kind


def render(text_lines, rnd):
    font = ImageFont.truetype(str(rnd.choice(FONTS)), rnd.randint(26, 40))
    style = rnd.choice(["outline", "shadow", "boxed", "plain"])
    colour = rnd.choice([(255, 255, 255), (255, 255, 255), (255, 232, 110), (235, 235, 235)])
    ascent, descent = font.getmetrics()
    line_h = int((ascent + descent) * 1.25)
    widths = [font.getbbox(t)[2] for t in text_lines]
    w = max(max(widths) + rnd.randint(60, 400), 640)
    h = min(line_h * len(text_lines) + rnd.randint(24, 70), 220)
    img, kind = background(w, h, rnd)
    if style == "plain" and kind in ("bright", "gradient", "noise"):
        style = "outline"
    y = (h - line_h * len(text_lines)) // 2
    overlay = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    od = ImageDraw.Draw(overlay)
    shadow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    sd = ImageDraw.Draw(shadow)
    for t, tw in zip(text_lines, widths):
        x = (w - tw) // 2
        if style == "boxed":
            od.rectangle([x - 12, y - 4, x + tw + 12, y + line_h], fill=(0, 0, 0, rnd.randint(150, 220)))
        if style == "shadow":
            sd.text((x + 3, y + 3), t, font=font, fill=(0, 0, 0, 255))
        y += line_h
    shadow = shadow.filter(ImageFilter.GaussianBlur(1.5))
    img = Image.alpha_composite(Image.alpha_composite(img.convert("RGBA"), overlay), shadow)
    d = ImageDraw.Draw(img)
    y = (h - line_h * len(text_lines)) // 2
    for t, tw in zip(text_lines, widths):
        x = (w - tw) // 2
        if style == "outline":
            d.text((x, y), t, font=font, fill=colour, stroke_width=2, stroke_fill=(0, 0, 0))
        else:
            d.text((x, y), t, font=font, fill=colour)
        y += line_h
    return img.convert("RGB"), {"style": style, "background": kind, "font": Path(font.path).stem,
                                "size": font.size}


def main():
    out = Path(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 7)
    out.mkdir(parents=True, exist_ok=True)
    truth = {}
    for i in range(count):
        n = 1 if rnd.random() < 0.5 else 2
        lines = rnd.sample(LINES, n)
        if rnd.random() < 0.3:
            lines[0] = f"{rnd.choice(SPEAKERS)}: {lines[0]}"
        img, info = render(lines, rnd)
        name = f"strip_{i:03d}.png"
        img.save(out / name)
        truth[name] = {"lines": lines, **info}
    (out / "truth.json").write_text(json.dumps(truth, indent=1))


if __name__ == "__main__":
    main()
