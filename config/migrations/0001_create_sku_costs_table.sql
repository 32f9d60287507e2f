CREATE TABLE IF NOT EXISTS sku_costs (
            sku TEXT PRIMARY KEY,
            cost_price REAL,
            updated_at DATETIME
        );