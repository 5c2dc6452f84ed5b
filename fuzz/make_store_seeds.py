#!/usr/bin/env python3
"""Writes seed inputs for the preference store's fuzz target into the folder given: stores as the game
writes them (empty, with values, in either journal mode) and ones it must refuse (a value past 32 bits,
a foreign database, a wrong schema). Run at build time, so the seeds follow the store's schema."""
import os
import sqlite3
import sys

SCHEMA = ("CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
          "PRAGMA application_id = 1464225874; PRAGMA user_version = 1;")


def write(folder, name, statements, journal="DELETE"):
    path = os.path.join(folder, name)
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    db = sqlite3.connect(path)
    db.execute(f"PRAGMA journal_mode = {journal}")
    db.executescript(statements)
    db.commit()
    if journal == "WAL":
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    for suffix in ("-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    values = "INSERT INTO preferences VALUES ('TotalCoins', 120), ('Mode', 2), ('Weapon1', 1);"
    write(folder, "empty.sqlite", SCHEMA)
    write(folder, "values.sqlite", SCHEMA + values)
    write(folder, "values-wal.sqlite", SCHEMA + values, journal="WAL")
    write(folder, "too-big.sqlite", SCHEMA + "INSERT INTO preferences VALUES ('TotalCoins', 4294967296);")
    write(folder, "text-value.sqlite", SCHEMA + "INSERT INTO preferences VALUES ('TotalCoins', 'many');")
    write(folder, "foreign.sqlite", "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hello');")
    write(folder, "old-schema.sqlite", SCHEMA.replace("user_version = 1", "user_version = 2"))


if __name__ == "__main__":
    main()
