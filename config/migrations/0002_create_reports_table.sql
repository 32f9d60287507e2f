CREATE TABLE IF NOT EXISTS reports (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            marketplace TEXT NOT NULL,
            period_key TEXT NOT NULL,
            label TEXT NOT NULL,
            payload TEXT NOT NULL,
            saved_at DATETIME NOT NULL,
            UNIQUE (marketplace, period_key)
        );