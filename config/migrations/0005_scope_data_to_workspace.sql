CREATE TABLE sku_costs_scoped (
            workspace_id INTEGER NOT NULL REFERENCES workspaces(id),
            sku TEXT NOT NULL,
            cost_price REAL,
            gst_percent REAL NOT NULL DEFAULT 0,
            packing_cost REAL NOT NULL DEFAULT 0,
            other_cost REAL NOT NULL DEFAULT 0,
            updated_at DATETIME,
            PRIMARY KEY (workspace_id, sku)
        );
                  INSERT INTO sku_costs_scoped
                      (workspace_id, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at)
                  SELECT 1, sku, cost_price, gst_percent, packing_cost, other_cost, updated_at
                  FROM sku_costs;
                  ALTER TABLE sku_costs RENAME TO sku_costs_pre_workspaces;
                  ALTER TABLE sku_costs_scoped RENAME TO sku_costs;

                  CREATE TABLE reports_scoped (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            workspace_id INTEGER NOT NULL REFERENCES workspaces(id),
            marketplace TEXT NOT NULL,
            period_key TEXT NOT NULL,
            label TEXT NOT NULL,
            payload TEXT NOT NULL,
            saved_at DATETIME NOT NULL,
            UNIQUE (workspace_id, marketplace, period_key)
        );
                  INSERT INTO reports_scoped
                      (id, workspace_id, marketplace, period_key, label, payload, saved_at)
                  SELECT id, 1, marketplace, period_key, label, payload, saved_at
                  FROM reports;
                  ALTER TABLE reports RENAME TO reports_pre_workspaces;
                  ALTER TABLE reports_scoped RENAME TO reports;