"""Reads tools/asset-manifest.txt: the one list of asset paths shared by the generators, the
contact sheet and the asset test."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MANIFEST = os.path.join(os.path.dirname(HERE), "asset-manifest.txt")


def entries():
    """[(path, {key: value})] in file order; flags without '=' map to True."""
    out = []
    with open(MANIFEST, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            attrs = {}
            for p in parts[1:]:
                if "=" in p:
                    k, v = p.split("=", 1)
                    attrs[k] = v
                else:
                    attrs[p] = True
            out.append((parts[0], attrs))
    return out


_by_path = None


def attrs(path):
    global _by_path
    if _by_path is None:
        _by_path = dict(entries())
    return _by_path[path]


def size(path):
    """(w, h) from the manifest's size= (or the atlas geometry)."""
    a = attrs(path)
    if "size" in a:
        w, h = a["size"].split("x")
        return int(w), int(h)
    if "cell" in a:
        w, h = a["cell"].split("x")
        return int(w) * int(a["chars"]), int(h)
    raise KeyError(f"{path}: no size in the manifest")


def paths(prefix="", flag=None):
    return [p for p, a in entries() if p.startswith(prefix) and (flag is None or a.get(flag))]
