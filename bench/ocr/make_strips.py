#!/usr/bin/env python3
"""Renders English subtitle strips as PNG files with their true lines in truth.json.

Easy set: outline, shadow, boxed and plain text; sans and serif fonts of 26 to 40 px (DejaVu and
Liberation, Debian's fonts-dejavu-core and fonts-liberation2); one or two lines; speaker prefixes;
backgrounds from flat dark to bright, busy and noisy scenes.
Hard set (--hard): 1920 x 220 strips as a game shows them, white or yellow text of 24 to 44 px with
an outline, a shadow or a semi-transparent box, over game scenery (foliage, brick, blinds, grass, lit
windows, bright skies, landscapes); some frames upscaled from a lower resolution, some
JPEG-compressed. Each strip's truth also holds the box of each true line (x0, y0, x1, y1).
Player set (--player): 1920 x 220 strips of a video player's subtitles, yellow or white sans text of
40 to 80 px with a black outline (sometimes a shadow), over photograph-like scenery; the lines hold
one-letter words ("a", "I") that a detector may box on their own.
Dialogue set (--dialogue): a visual novel's dialogue box as a dragged strip of 220 to 340 rows, white
DejaVu Sans of 30 to 36 px (33 px: a 22 px game font at 1920 x 1080) left-aligned in a dark
translucent box, wrapped to two lines, sometimes under a name box.
Usage: make_strips.py OUT_DIR [COUNT] [SEED] [--hard | --player | --dialogue]
"""
import io
import json
import random
import sys
from pathlib import Path

import numpy as np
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


# The hard set: game scenery behind the text.
HARD_W, HARD_H = 1920, 220
SCENES = ["foliage", "brick", "blinds", "grass", "windows", "sky", "landscape"]
HARD_COLOURS = [(255, 255, 255), (255, 255, 255), (240, 240, 240), (255, 226, 90), (250, 214, 60)]


def _noise(w, h, rnd, scale, amount):
    """Smooth noise of about `scale` pixels, -amount to amount, one channel."""
    small = np.array([[rnd.uniform(-1, 1) for _ in range(max(2, w // scale))] for _ in range(max(2, h // scale))],
                     dtype=np.float32)
    img = Image.fromarray(((small + 1) * 127.5).astype(np.uint8)).resize((w, h), Image.BICUBIC)
    return (np.asarray(img, dtype=np.float32) / 127.5 - 1) * amount


def _blobs(d, w, h, rnd, count, size, colours):
    for _ in range(count):
        x, y = rnd.randint(-size, w), rnd.randint(-size, h)
        rx, ry = rnd.randint(size // 4, size), rnd.randint(size // 4, size)
        d.ellipse([x, y, x + rx, y + ry], fill=rnd.choice(colours))


def scene(kind, w, h, rnd):
    """A busy natural texture of w x h pixels."""
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    if kind == "foliage":
        d.rectangle([0, 0, w, h], fill=(20, 45, 18))
        greens = [(30, 70, 25), (60, 110, 40), (90, 140, 50), (130, 170, 70), (40, 90, 30), (170, 200, 110)]
        _blobs(d, w, h, rnd, 1400, 34, greens)
        _blobs(d, w, h, rnd, 160, 12, [(235, 245, 210), (255, 255, 235)])  # sunlight through the leaves
        img = img.filter(ImageFilter.GaussianBlur(rnd.uniform(0.6, 2.0)))
    elif kind == "brick":
        bh, bw, mortar = rnd.randint(18, 34), rnd.randint(48, 96), rnd.randint(2, 5)
        d.rectangle([0, 0, w, h], fill=(190, 185, 170))
        for row, y in enumerate(range(-bh, h + bh, bh)):
            off = (row % 2) * bw // 2
            for x in range(-bw, w + bw, bw):
                c = (rnd.randint(120, 190), rnd.randint(50, 90), rnd.randint(35, 70))
                d.rectangle([x + off, y, x + off + bw - mortar, y + bh - mortar], fill=c)
    elif kind == "blinds":
        period = rnd.randint(9, 24)
        light = tuple(rnd.randint(215, 255) for _ in range(3))
        dark = tuple(rnd.randint(40, 110) for _ in range(3))
        for y in range(0, h, period):
            d.rectangle([0, y, w, y + period * rnd.uniform(0.45, 0.7)], fill=light)
            d.rectangle([0, y + period * 0.7, w, y + period], fill=dark)
        img = img.filter(ImageFilter.GaussianBlur(0.8))
    elif kind == "grass":
        d.rectangle([0, 0, w, h], fill=(50, 90, 30))
        for _ in range(9000):
            x, y = rnd.randint(0, w), rnd.randint(0, h + 20)
            g = rnd.randint(70, 220)
            d.line([(x, y), (x + rnd.randint(-6, 6), y - rnd.randint(8, 30))],
                   fill=(g // 2 + rnd.randint(0, 40), g, rnd.randint(10, 60)), width=rnd.randint(1, 2))
    elif kind == "windows":
        d.rectangle([0, 0, w, h], fill=(12, 14, 28))
        ww, wh = rnd.randint(14, 36), rnd.randint(18, 40)
        for y in range(rnd.randint(0, 10), h, wh + rnd.randint(8, 20)):
            for x in range(rnd.randint(0, 10), w, ww + rnd.randint(6, 18)):
                if rnd.random() < 0.55:
                    c = rnd.choice([(255, 230, 150), (255, 245, 210), (250, 200, 90), (210, 230, 255)])
                    d.rectangle([x, y, x + ww, y + wh], fill=c)
        img = img.filter(ImageFilter.GaussianBlur(rnd.uniform(0.3, 1.2)))
    elif kind == "sky":
        top = np.array([rnd.randint(60, 140), rnd.randint(130, 190), rnd.randint(210, 255)], np.float32)
        bottom = np.array([rnd.randint(200, 245), rnd.randint(220, 250), 255], np.float32)
        t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
        img = Image.fromarray(np.broadcast_to(top + (bottom - top) * t, (h, w, 3)).astype(np.uint8))
        clouds = Image.new("L", (w, h))
        _blobs(ImageDraw.Draw(clouds), w, h, rnd, 90, 140, [255, 235, 215])
        clouds = clouds.filter(ImageFilter.GaussianBlur(rnd.uniform(6, 14)))
        img = Image.composite(Image.new("RGB", (w, h), (250, 250, 252)), img, clouds)
    else:  # landscape: sky, hills, trees, fields
        horizon = rnd.randint(h // 5, h // 2)
        sky = scene("sky", w, horizon, rnd)
        img.paste(sky, (0, 0))
        d.rectangle([0, horizon, w, h], fill=(rnd.randint(60, 120), rnd.randint(110, 150), rnd.randint(40, 70)))
        for _ in range(6):
            x = rnd.randint(-200, w)
            d.ellipse([x, horizon - rnd.randint(10, 50), x + rnd.randint(200, 600), horizon + 80],
                      fill=(rnd.randint(50, 100), rnd.randint(80, 130), rnd.randint(50, 90)))
        for _ in range(rnd.randint(20, 60)):
            x, y = rnd.randint(0, w), horizon + rnd.randint(-10, 20)
            r = rnd.randint(8, 30)
            d.ellipse([x - r, y - 2 * r, x + r, y], fill=(rnd.randint(15, 50), rnd.randint(45, 90), 20))
        for y in range(horizon + 30, h, rnd.randint(6, 14)):
            d.line([(0, y), (w, y + rnd.randint(-8, 8))], fill=(rnd.randint(150, 210), rnd.randint(150, 190), 80))
        img = img.filter(ImageFilter.GaussianBlur(0.7))
    arr = np.asarray(img, dtype=np.float32) + _noise(w, h, rnd, rnd.randint(20, 80), rnd.uniform(10, 35))[..., None]
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8))


def render_hard(text_lines, rnd):
    """One hard strip and its truth; the scene is drawn at a lower resolution and upscaled in a
    quarter of the strips, and JPEG-compressed in a third."""
    upscale = rnd.choice([1.0, 1.0, 1.0, 1280 / 1920, 1600 / 1920])
    w, h = round(HARD_W * upscale), round(HARD_H * upscale)
    kind = rnd.choice(SCENES)
    style = rnd.choice(["outline", "shadow", "box", "outline+shadow"])
    colour = rnd.choice(HARD_COLOURS)
    size = rnd.randint(24, 44)
    path = rnd.choice(FONTS)
    font = ImageFont.truetype(str(path), max(10, round(size * upscale)))
    while max(font.getbbox(t)[2] for t in text_lines) > w - 40:
        font = ImageFont.truetype(str(path), font.size - 1)
    ascent, descent = font.getmetrics()
    line_h = int((ascent + descent) * 1.15)
    stroke = max(1, round(rnd.choice([1.5, 2, 2.5, 3]) * upscale)) if "outline" in style else 0
    img = scene(kind, w, h, rnd).convert("RGBA")
    top = rnd.randint(8, max(8, h - line_h * len(text_lines) - 8))
    layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    spots = []
    for i, t in enumerate(text_lines):
        tw = font.getbbox(t)[2]
        spots.append(((w - tw) // 2, top + i * line_h))
    if style == "box":
        alpha = rnd.randint(80, 170)
        pad = round(rnd.randint(8, 20) * upscale)
        for (x, y), t in zip(spots, text_lines):
            x0, y0, x1, y1 = ld.textbbox((x, y), t, font=font)
            ld.rectangle([x0 - pad, y0 - pad // 2, x1 + pad, y1 + pad // 2], fill=(0, 0, 0, alpha))
        img = Image.alpha_composite(img, layer)
    elif "shadow" in style:
        off = max(1, round(rnd.randint(2, 4) * upscale))
        for (x, y), t in zip(spots, text_lines):
            ld.text((x + off, y + off), t, font=font, fill=(0, 0, 0, 230), stroke_width=stroke, stroke_fill=(0, 0, 0, 230))
        img = Image.alpha_composite(img, layer.filter(ImageFilter.GaussianBlur(rnd.uniform(0.8, 2.0) * upscale)))
    d = ImageDraw.Draw(img)
    boxes = []
    for (x, y), t in zip(spots, text_lines):
        d.text((x, y), t, font=font, fill=colour, stroke_width=stroke, stroke_fill=(0, 0, 0))
        boxes.append([round(v / upscale) for v in d.textbbox((x, y), t, font=font)])
    img = img.convert("RGB")
    if upscale != 1.0:
        img = img.resize((HARD_W, HARD_H), rnd.choice([Image.BILINEAR, Image.BICUBIC]))
    jpeg = rnd.random() < 1 / 3
    if jpeg:
        buf = io.BytesIO()
        img.save(buf, "JPEG", quality=rnd.randint(35, 75))
        img = Image.open(io.BytesIO(buf.getvalue())).convert("RGB")
    return img, {"style": style, "background": kind, "colour": "yellow" if colour[2] < 150 else "white",
                 "font": path.stem, "size": round(font.size / upscale),
                 "upscaled_from": w if upscale != 1.0 else None, "jpeg": jpeg, "boxes": boxes}


# The player set: lines with one-letter words, and the sans fonts players default to.
PLAYER_LINES = [
    "It was a long night, and a cold one.", "I need a minute to think.", "Give me a second, please.",
    "She had a plan, and a good one.", "What a day it has been!", "Take a look at this map.",
    "He is a doctor, not a soldier.", "We have a problem here.", "Make a wish before it goes out.",
    "There is a door at the end of a tunnel.", "I am not a child anymore.", "It's a trap! Get back!",
    "You owe me a favour.", "Buy a ticket and wait for a train.", "Is that a threat?",
    "I saw a light in the window.", "Just a little further now.", "I think I know a way out.",
    "Was it a dream, or was it real?", "Wait a moment.", "Not a word to anyone.", "Once upon a time.",
    "A storm is coming.", "I told you I was right.", "Do I look like a thief to you?",
]
PLAYER_FONTS = [FONT_DIR / "dejavu" / "DejaVuSans.ttf", FONT_DIR / "dejavu" / "DejaVuSans.ttf",
                FONT_DIR / "dejavu" / "DejaVuSans-Bold.ttf", FONT_DIR / "liberation2" / "LiberationSans-Regular.ttf",
                FONT_DIR / "dejavu" / "DejaVuSansCondensed.ttf"]
PLAYER_COLOURS = {"yellow": (255, 255, 0), "white": (255, 255, 255), "gold": (250, 214, 60)}


def render_player(text_lines, rnd):
    """One line of a video player's subtitles at the bottom of a full-HD picture."""
    text = text_lines[0]
    colour = rnd.choice(["yellow", "yellow", "white", "gold"])
    path = rnd.choice(PLAYER_FONTS)
    font = ImageFont.truetype(str(path), rnd.randint(40, 80))
    while font.getbbox(text)[2] > HARD_W - 60:
        font = ImageFont.truetype(str(path), font.size - 2)
    stroke = rnd.choice([2, 3, 4, 5])
    img = scene(rnd.choice(["landscape", "sky", "foliage", "grass", "windows"]), HARD_W, HARD_H, rnd).convert("RGBA")
    tw = font.getbbox(text)[2]
    x, y = (HARD_W - tw) // 2, (HARD_H - font.size) // 2 - 10
    shadow = rnd.random() < 0.4
    if shadow:
        layer = Image.new("RGBA", (HARD_W, HARD_H), (0, 0, 0, 0))
        off = rnd.randint(2, 4)
        ImageDraw.Draw(layer).text((x + off, y + off), text, font=font, fill=(0, 0, 0, 200), stroke_width=stroke,
                                   stroke_fill=(0, 0, 0, 200))
        img = Image.alpha_composite(img, layer.filter(ImageFilter.GaussianBlur(1.5)))
    d = ImageDraw.Draw(img)
    d.text((x, y), text, font=font, fill=PLAYER_COLOURS[colour], stroke_width=stroke, stroke_fill=(0, 0, 0))
    box = list(d.textbbox((x, y), text, font=font))
    return img.convert("RGB"), {"style": "outline+shadow" if shadow else "outline", "background": "scenery",
                                "colour": colour, "font": path.stem, "size": font.size, "boxes": [box]}


# The dialogue set: a visual novel's lines and speakers.
DIALOGUE_LINES = [
    "Professor Lind's lectures are usually interesting, but today my mind keeps drifting away.",
    "As soon as the bell rings, I decide to wait for her outside the library.",
    "If only I could give you a straight answer, but I'm still not sure myself.",
    "Something in the way she smiled held back the words I wanted to say.",
    "We should begin to pack before the others come back from the station.",
    "I've been meaning to propose a trip to the coast for weeks now.",
    "Let me give you a hand with those books, they look heavy.",
    "The rain started just as we left the café, so we ran the whole way home.",
    "She told me the club needs someone to draw the pictures for their game.",
    "I can't help but wonder what would happen if I asked her right now.",
    "Hey... Are you going home now? I could walk with you.",
    "To be honest, I never thought I'd be the one to write the story.",
    "When we reach the bridge, I stop and look back at the lights of the town.",
    "It took me a while to notice that the lecture was already over.",
]
DIALOGUE_NAMES = ["Mira", "Me", "Jonah", "Aiko", "Professor Lind"]


def render_dialogue(rnd):
    """A dialogue box strip and its lines: the name (when there is one), then the wrapped text."""
    text = rnd.choice(DIALOGUE_LINES)
    size = rnd.choice([33, 33, 30, 36])
    font = ImageFont.truetype(str(FONTS[0]), size)
    lines, cur = [], ""
    for word in text.split():
        trial = (cur + " " + word).strip()
        if font.getlength(trial) > 1116 and cur:
            lines.append(cur)
            cur = word
        else:
            cur = trial
    lines.append(cur)
    h = rnd.randint(220, 340)
    img = scene(rnd.choice(SCENES), HARD_W, h, rnd).convert("RGBA")
    layer = Image.new("RGBA", (HARD_W, h), (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    box_top = max(h - rnd.randint(190, 210), 72)  # room for the name box above
    ld.rectangle([0, box_top, HARD_W, h], fill=(12, 12, 16, rnd.randint(150, 210)))
    name = rnd.choice(DIALOGUE_NAMES) if rnd.random() < 0.5 else None
    name_font = ImageFont.truetype(str(FONTS[0]), round(size * 30 / 22))
    if name:
        ld.rectangle([330, box_top - 60, 330 + name_font.getlength(name) + 80, box_top], fill=(12, 12, 16, 200))
    img = Image.alpha_composite(img, layer)
    d = ImageDraw.Draw(img)
    if name:
        d.text((370, box_top - 54), name, font=name_font, fill=(255, 196, 120))
    x = 400 + rnd.random() * 4
    y = box_top + rnd.randint(30, 50)
    for line in lines:
        d.text((x, y), line, font=font, fill=(255, 255, 255))
        y += round(size * 1.2)
    return img.convert("RGB"), ([name] if name else []) + lines, {
        "style": "name+box" if name else "box", "background": "scenery", "colour": "white", "font": FONTS[0].stem,
        "size": size, "height": h}


def main():
    sets = {"--hard", "--player", "--dialogue"}
    args = [a for a in sys.argv[1:] if a not in sets]
    kind = next((a for a in sys.argv[1:] if a in sets), "")
    out = Path(args[0])
    count = int(args[1]) if len(args) > 1 else (60 if not kind else 80)
    rnd = random.Random(int(args[2]) if len(args) > 2 else 7)
    out.mkdir(parents=True, exist_ok=True)
    truth = {}
    for i in range(count):
        if kind == "--dialogue":
            img, lines, info = render_dialogue(rnd)
        elif kind == "--player":
            lines = [rnd.choice(PLAYER_LINES)]
            img, info = render_player(lines, rnd)
        else:
            n = 1 if rnd.random() < 0.5 else 2
            lines = rnd.sample(LINES, n)
            if rnd.random() < 0.3:
                lines[0] = f"{rnd.choice(SPEAKERS)}: {lines[0]}"
            img, info = (render_hard if kind else render)(lines, rnd)
        name = f"strip_{i:03d}.png"
        img.save(out / name)
        truth[name] = {"lines": lines, **info}
    (out / "truth.json").write_text(json.dumps(truth, indent=1))


if __name__ == "__main__":
    main()
