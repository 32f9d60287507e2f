ALTER TABLE sku_costs ADD COLUMN gst_percent REAL NOT NULL DEFAULT 0;
                  ALTER TABLE sku_costs ADD COLUMN packing_cost REAL NOT NULL DEFAULT 0;
                  ALTER TABLE sku_costs ADD COLUMN other_cost REAL NOT NULL DEFAULT 0;