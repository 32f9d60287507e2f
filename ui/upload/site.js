// Addresses of the product's own web site.
export const PRODUCT_SITE = "https://zentally.app";

export const VIDEO_URL = `${PRODUCT_SITE}/videos.html#amazon`;
