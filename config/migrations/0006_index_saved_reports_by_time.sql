CREATE INDEX reports_by_saved_at
    ON reports (workspace_id, saved_at, id, marketplace, period_key, label);
