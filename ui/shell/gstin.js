// The 15-character GST registration number: its layout, state codes and check character.

export const GST_STATE_CODES = {
  "01": "Jammu and Kashmir",
  "02": "Himachal Pradesh",
  "03": "Punjab",
  "04": "Chandigarh",
  "05": "Uttarakhand",
  "06": "Haryana",
  "07": "Delhi",
  "08": "Rajasthan",
  "09": "Uttar Pradesh",
  10: "Bihar",
  11: "Sikkim",
  12: "Arunachal Pradesh",
  13: "Nagaland",
  14: "Manipur",
  15: "Mizoram",
  16: "Tripura",
  17: "Meghalaya",
  18: "Assam",
  19: "West Bengal",
  20: "Jharkhand",
  21: "Odisha",
  22: "Chhattisgarh",
  23: "Madhya Pradesh",
  24: "Gujarat",
  26: "Dadra and Nagar Haveli and Daman and Diu",
  27: "Maharashtra",
  29: "Karnataka",
  30: "Goa",
  31: "Lakshadweep",
  32: "Kerala",
  33: "Tamil Nadu",
  34: "Puducherry",
  35: "Andaman and Nicobar Islands",
  36: "Telangana",
  37: "Andhra Pradesh",
  38: "Ladakh",
  97: "Other Territory",
};

const ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Luhn mod 36 over the first fourteen characters.
export function gstinCheckCharacter(first14) {
  let sum = 0;
  for (let i = 0; i < 14; i += 1) {
    // A missing character is as wrong as a foreign one; indexOf("") would read it as "0".
    const v = i < first14.length ? ALPHABET.indexOf(first14[i]) : -1;
    if (v < 0) return "";
    const p = v * (i % 2 === 0 ? 1 : 2);
    sum += Math.floor(p / 36) + (p % 36);
  }
  return ALPHABET[(36 - (sum % 36)) % 36];
}

const LAYOUT = /^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][A-Z0-9]Z[A-Z0-9]$/;
const SEPARATORS = /[\s-]/gu;

function normalise(text) {
  return String(text ?? "")
    .replace(SEPARATORS, "")
    .toUpperCase();
}

export const GSTIN_LENGTH = 15;

// What the GSTIN field holds after a key press or a paste: separators dropped and letters
// upper-cased first, then cut to the GSTIN's length, so a number pasted with blanks between its
// groups arrives whole.
export function normaliseGstinInput(text) {
  return [...normalise(text)].slice(0, GSTIN_LENGTH).join("");
}

function invalid(normalized, error) {
  return { valid: false, normalized, state: "", error };
}

export function validateGstin(text) {
  const normalized = normalise(text);
  if (normalized === "") return invalid(normalized, "Enter a GSTIN.");
  const length = [...normalized].length;
  if (length !== GSTIN_LENGTH)
    return invalid(normalized, `A GSTIN is 15 characters; this is ${length}.`);
  if (!LAYOUT.test(normalized)) {
    return invalid(
      normalized,
      "That is not the shape of a GSTIN \u2014 check it against the certificate.",
    );
  }
  const code = normalized.slice(0, 2);
  if (!Object.hasOwn(GST_STATE_CODES, code)) {
    return invalid(normalized, `${code} is not a state code.`);
  }
  if (normalized[14] !== gstinCheckCharacter(normalized.slice(0, 14))) {
    return invalid(normalized, "The last character does not match the rest \u2014 likely a typo.");
  }
  return { valid: true, normalized, state: GST_STATE_CODES[code], error: "" };
}
