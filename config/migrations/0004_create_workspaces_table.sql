CREATE TABLE IF NOT EXISTS workspaces (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            name TEXT NOT NULL,
            gstin TEXT UNIQUE,
            created_at DATETIME NOT NULL,
            archived INTEGER NOT NULL DEFAULT 0
        );
                  INSERT INTO workspaces (id, name, gstin, created_at)
                  SELECT 1, 'My business', NULL, datetime('now')
                  WHERE NOT EXISTS (SELECT 1 FROM workspaces WHERE id = 1);