"""Tags test files with mutagen, and tells what mutagen finds in a file.

    tagged_file.py write KIND FILE FIELDS.json [PICTURE]
    tagged_file.py read FILE

KIND names the tag layout: id3v23, id3v24, id3v1, vorbis, opus, flac, asf, mp4,
aiff, ape. FIELDS holds title, artist, album, year, comment, genre, track,
tracktotal, disc, disctotal, albumartist, composer (absent keys are left out).
"read" prints what the file holds, one "key=value" line a value, sorted: the
same keys, and "picture=MIME TYPE HEX" with the bytes in hex when one is there.
"""

import base64
import json
import struct
import sys

import mutagen
import mutagen.asf
import mutagen.mp4
from mutagen import id3
from mutagen.aiff import AIFF
from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFUnicodeAttribute
from mutagen.flac import FLAC, Picture
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis


def pair(number, total):
    return number + ("/" + total if total else "") if number else ""


def id3_frames(f, version):
    frames = []
    add = frames.append
    if "title" in f: add(id3.TIT2(encoding=3, text=f["title"]))
    if "artist" in f: add(id3.TPE1(encoding=3, text=f["artist"]))
    if "album" in f: add(id3.TALB(encoding=3, text=f["album"]))
    if "year" in f: add((id3.TYER if version == 3 else id3.TDRC)(encoding=3, text=f["year"]))
    if "genre" in f: add(id3.TCON(encoding=3, text=f["genre"]))
    if "comment" in f: add(id3.COMM(encoding=3, lang="eng", desc="", text=f["comment"]))
    if "track" in f: add(id3.TRCK(encoding=3, text=pair(f["track"], f.get("tracktotal"))))
    if "disc" in f: add(id3.TPOS(encoding=3, text=pair(f["disc"], f.get("disctotal"))))
    if "albumartist" in f: add(id3.TPE2(encoding=3, text=f["albumartist"]))
    if "composer" in f: add(id3.TCOM(encoding=3, text=f["composer"]))
    return frames


def apic(picture, mime):
    return id3.APIC(encoding=3, mime=mime, type=3, desc="Front", data=picture)


VORBIS_KEYS = {"title": "TITLE", "artist": "ARTIST", "album": "ALBUM", "year": "DATE",
               "comment": "COMMENT", "genre": "GENRE", "track": "TRACKNUMBER",
               "tracktotal": "TRACKTOTAL", "disc": "DISCNUMBER", "disctotal": "DISCTOTAL",
               "albumartist": "ALBUMARTIST", "composer": "COMPOSER"}


def flac_picture(picture, mime):
    p = Picture()
    p.type, p.mime, p.desc, p.data = 3, mime, "Front", picture
    return p


def write(kind, path, f, picture, mime):
    if kind in ("id3v23", "id3v24", "aiff"):
        version = 3 if kind == "id3v23" else 4
        tags = id3.ID3() if kind != "aiff" else None
        if kind == "aiff":
            audio = AIFF(path)
            audio.add_tags()
            tags = audio.tags
        for frame in id3_frames(f, version):
            tags.add(frame)
        if picture is not None:
            tags.add(apic(picture, mime))
        if kind == "aiff":
            audio.save(v2_version=version)
        else:
            tags.save(path, v2_version=version)
    elif kind == "id3v1":
        # ID3v1.1 laid out here: mutagen leaves the comment out of the ID3v1 tags it writes.
        def field(key, size):
            return f.get(key, "").encode("latin-1")[:size].ljust(size, b"\0")
        genre = id3.TCON.GENRES.index(f["genre"]) if "genre" in f else 255
        tag = (b"TAG" + field("title", 30) + field("artist", 30) + field("album", 30)
               + field("year", 4) + field("comment", 28) + b"\0"
               + bytes([int(f.get("track", "0"))]) + bytes([genre]))
        id3.delete(path, delete_v1=True, delete_v2=True)  # the encoder's ID3v2 tag goes
        with open(path, "ab") as target:
            target.write(tag)
    elif kind in ("vorbis", "opus", "flac"):
        audio = {"vorbis": OggVorbis, "opus": OggOpus, "flac": FLAC}[kind](path)
        for key, name in VORBIS_KEYS.items():
            if key in f:
                audio[name] = f[key] if isinstance(f[key], list) else [f[key]]
        if picture is not None:
            p = flac_picture(picture, mime)
            if kind == "flac":
                audio.add_picture(p)
            else:
                audio["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode()]
        audio.save()
    elif kind == "asf":
        audio = ASF(path)
        names = {"title": "Title", "artist": "Author", "album": "WM/AlbumTitle",
                 "year": "WM/Year", "comment": "Description", "genre": "WM/Genre",
                 "albumartist": "WM/AlbumArtist", "composer": "WM/Composer"}
        for key, name in names.items():
            if key in f:
                audio[name] = [ASFUnicodeAttribute(f[key])]
        if "track" in f:
            audio["WM/TrackNumber"] = [ASFUnicodeAttribute(f["track"])]
        if "disc" in f:
            audio["WM/PartOfSet"] = [ASFUnicodeAttribute(pair(f["disc"], f.get("disctotal")))]
        if picture is not None:
            value = (struct.pack("<bI", 3, len(picture)) + (mime + "\0").encode("utf-16-le")
                     + "Front\0".encode("utf-16-le") + picture)
            audio["WM/Picture"] = [ASFByteArrayAttribute(value)]
        audio.save()
    elif kind == "mp4":
        audio = MP4(path)
        names = {"title": "\xa9nam", "artist": "\xa9ART", "album": "\xa9alb", "year": "\xa9day",
                 "comment": "\xa9cmt", "genre": "\xa9gen", "albumartist": "aART",
                 "composer": "\xa9wrt"}
        for key, name in names.items():
            if key in f:
                audio[name] = [f[key]]
        if "track" in f:
            audio["trkn"] = [(int(f["track"]), int(f.get("tracktotal", 0)))]
        if "disc" in f:
            audio["disk"] = [(int(f["disc"]), int(f.get("disctotal", 0)))]
        if picture is not None:
            form = MP4Cover.FORMAT_PNG if mime == "image/png" else MP4Cover.FORMAT_JPEG
            audio["covr"] = [MP4Cover(picture, imageformat=form)]
        audio.save()
    elif kind == "ape":
        tags = APEv2()
        names = {"title": "Title", "artist": "Artist", "album": "Album", "year": "Year",
                 "comment": "Comment", "genre": "Genre", "albumartist": "Album Artist",
                 "composer": "Composer"}
        for key, name in names.items():
            if key in f:
                tags[name] = f[key]
        if "track" in f:
            tags["Track"] = pair(f["track"], f.get("tracktotal"))
        if "disc" in f:
            tags["Disc"] = pair(f["disc"], f.get("disctotal"))
        if picture is not None:
            tags["Cover Art (Front)"] = APEValue(b"cover.jpg\0" + picture, BINARY)
        tags.save(path)
    else:
        raise SystemExit("unknown kind " + kind)


def text_list(values):
    return [str(v) for v in values]


def split_pair(found, number_key, total_key, text):
    number, _, total = text.partition("/")
    found.setdefault(number_key, []).append(number)
    if total:
        found.setdefault(total_key, []).append(total)


def read(path):
    audio = mutagen.File(path)
    found = {}
    if audio is None or audio.tags is None:
        return found
    tags = audio.tags
    if isinstance(tags, id3.ID3):
        names = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TYER": "year",
                 "TDRC": "year", "TCON": "genre", "TPE2": "albumartist", "TCOM": "composer"}
        for frame in tags.values():
            if frame.FrameID in names:
                found.setdefault(names[frame.FrameID], []).extend(text_list(frame.text))
            elif frame.FrameID == "COMM" and frame.desc == "":
                found.setdefault("comment", []).extend(text_list(frame.text))
            elif frame.FrameID == "TRCK":
                split_pair(found, "track", "tracktotal", str(frame.text[0]))
            elif frame.FrameID == "TPOS":
                split_pair(found, "disc", "disctotal", str(frame.text[0]))
            elif frame.FrameID == "APIC":
                found["picture"] = [frame.mime, frame.type, frame.data.hex()]
    elif isinstance(tags, mutagen.asf.ASFTags):
        names = {"Title": "title", "Author": "artist", "WM/AlbumTitle": "album",
                 "WM/Year": "year", "Description": "comment", "WM/Genre": "genre",
                 "WM/AlbumArtist": "albumartist", "WM/Composer": "composer",
                 "WM/TrackNumber": "track"}
        for name, values in tags.as_dict().items():
            if name in names:
                found[names[name]] = [str(v.value) for v in values]
            elif name == "WM/PartOfSet":
                split_pair(found, "disc", "disctotal", str(values[0].value))
            elif name == "WM/Picture":
                value = values[0].value
                kind, size = struct.unpack_from("<bI", value, 0)
                pos = 5
                strings = []
                for _ in range(2):
                    end = pos
                    while value[end:end + 2] != b"\0\0":
                        end += 2
                    strings.append(value[pos:end].decode("utf-16-le"))
                    pos = end + 2
                found["picture"] = [strings[0], kind, value[pos:pos + size].hex()]
    elif isinstance(tags, mutagen.mp4.MP4Tags):
        names = {"\xa9nam": "title", "\xa9ART": "artist", "\xa9alb": "album",
                 "\xa9day": "year", "\xa9cmt": "comment", "\xa9gen": "genre",
                 "aART": "albumartist", "\xa9wrt": "composer"}
        for name, values in tags.items():
            if name in names:
                found[names[name]] = [str(v) for v in values]
            elif name in ("trkn", "disk"):
                number, total = values[0]
                keys = ("track", "tracktotal") if name == "trkn" else ("disc", "disctotal")
                found[keys[0]] = [str(number)]
                if total:
                    found[keys[1]] = [str(total)]
            elif name == "covr":
                # MP4 holds front covers only.
                cover = values[0]
                mime = "image/png" if cover.imageformat == MP4Cover.FORMAT_PNG else "image/jpeg"
                found["picture"] = [mime, 3, bytes(cover).hex()]
    else:
        names = {v.lower(): k for k, v in VORBIS_KEYS.items()}
        for name, values in tags.items():
            key = names.get(name.lower())
            if key:
                found.setdefault(key, []).extend(values)
            elif name.lower() == "metadata_block_picture":
                p = Picture(base64.b64decode(values[0]))
                found["picture"] = [p.mime, p.type, p.data.hex()]
        for p in getattr(audio, "pictures", [])[:1]:
            found["picture"] = [p.mime, p.type, p.data.hex()]
    return found


def main():
    if sys.argv[1] == "read":
        lines = []
        for key, values in read(sys.argv[2]).items():
            if key == "picture":
                lines.append("picture=%s %d %s" % tuple(values))
            else:
                lines.extend("%s=%s" % (key, value) for value in values)
        sys.stdout.write("".join(line + "\n" for line in sorted(lines)))
        return
    kind, path, fields = sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
    picture = mime = None
    if len(sys.argv) > 5:
        with open(sys.argv[5], "rb") as source:
            picture = source.read()
        mime = sys.argv[6] if len(sys.argv) > 6 else (
            "image/png" if picture.startswith(b"\x89PNG") else "image/jpeg")
    write(kind, path, fields, picture, mime)


if __name__ == "__main__":
    main()
