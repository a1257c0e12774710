// The shared product is assembled from zorv_aldrith_core; this unit only gives the target a source.
