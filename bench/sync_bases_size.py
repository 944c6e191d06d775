#!/usr/bin/env python3
# Size of the kept sync bases at 100,000 notes, on a generated store: three states.
import sqlite3, os, random, hashlib
random.seed(7)
def digest(i): return hashlib.sha256(str(i).encode()).hexdigest()[:16]
def measure(label, rows):
    path = os.path.join(os.environ.get('TMPDIR', '/tmp'), 'sync_bases_size.db')
    if os.path.exists(path): os.remove(path)
    db = sqlite3.connect(path)
    db.executescript("""CREATE TABLE sync_bases(note_id TEXT PRIMARY KEY, held INTEGER NOT NULL, title TEXT,
      body TEXT, folder TEXT, modified INTEGER, older TEXT NOT NULL DEFAULT '') WITHOUT ROWID;""")
    db.executemany("INSERT INTO sync_bases VALUES(?,?,?,?,?,?,?)", rows)
    db.commit(); db.execute("VACUUM"); db.close()
    print(f"{label}: {len(rows)} rows, {os.path.getsize(path)/1e6:.2f} MB")
ids = [f"{random.getrandbits(128):032x}" for _ in range(100000)]
ids = [f"{h[:8]}-{h[8:12]}-{h[12:16]}-{h[16:20]}-{h[20:]}" for h in ids]
body = lambda: " ".join("mot%d" % random.randint(0, 5000) for _ in range(80))  # ~600 bytes
measure("every note exchanged as it stands", [])
measure("every note with a full lineage (6 older digests)", [(i, 1, None, None, None, None, " ".join(digest(k) for k in range(6))) for i in ids])
measure("1,000 notes changed since exchange (600-byte bodies, 2 older digests)", [(i, 0, "titre", body(), "", 1700000000000, " ".join(digest(k) for k in range(2))) for i in ids[:1000]])
measure("all 100,000 changed since exchange (600-byte bodies, 6 older digests)", [(i, 0, "titre", body(), "", 1700000000000, " ".join(digest(k) for k in range(6))) for i in ids])
