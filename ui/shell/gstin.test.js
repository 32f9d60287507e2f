import { describe, expect, test } from "vitest";
import {
  GST_STATE_CODES,
  gstinCheckCharacter,
  normaliseGstinInput,
  validateGstin,
} from "./gstin.js";

const SHAPE = "That is not the shape of a GSTIN \u2014 check it against the certificate.";
const TYPO = "The last character does not match the rest \u2014 likely a typo.";

describe("validateGstin", () => {
  test.each([
    ["24ABKXT4821Q1ZK", "24ABKXT4821Q1ZK", "Gujarat"],
    ["27AAPFU0939F1ZV", "27AAPFU0939F1ZV", "Maharashtra"],
    ["24abkxt4821q1zk", "24ABKXT4821Q1ZK", "Gujarat"],
    [" 24-ABKXT-4821-Q1ZK ", "24ABKXT4821Q1ZK", "Gujarat"],
    ["24 ABKXT\t4821 Q 1 Z K", "24ABKXT4821Q1ZK", "Gujarat"],
    ["97ABKXT4821Q1Z7", "97ABKXT4821Q1Z7", "Other Territory"],
  ])("%j is valid", (input, normalized, state) => {
    expect(validateGstin(input)).toEqual({ valid: true, normalized, state, error: "" });
  });

  test.each([
    ["", "", "Enter a GSTIN."],
    ["   ", "", "Enter a GSTIN."],
    ["---", "", "Enter a GSTIN."],
    ["24ABKXT4821Q1Z", "24ABKXT4821Q1Z", "A GSTIN is 15 characters; this is 14."],
    ["24ABKXT4821Q1ZKX", "24ABKXT4821Q1ZKX", "A GSTIN is 15 characters; this is 16."],
    ["2", "2", "A GSTIN is 15 characters; this is 1."],
    ["24ABKXT48A1Q1ZK", "24ABKXT48A1Q1ZK", SHAPE],
    ["24ABKX14821Q1ZK", "24ABKX14821Q1ZK", SHAPE],
    ["24ABKXT4821Q1YK", "24ABKXT4821Q1YK", SHAPE],
    ["24ABKXT482101ZK", "24ABKXT482101ZK", SHAPE],
    ["A4ABKXT4821Q1ZK", "A4ABKXT4821Q1ZK", SHAPE],
    ["25ABKXT4821Q1ZI", "25ABKXT4821Q1ZI", "25 is not a state code."],
    ["28ABKXT4821Q1ZC", "28ABKXT4821Q1ZC", "28 is not a state code."],
    ["00ABKXT4821Q1ZK", "00ABKXT4821Q1ZK", "00 is not a state code."],
    ["24ABKXT4821Q1ZL", "24ABKXT4821Q1ZL", TYPO],
    ["24ABKXT4821Q1Z0", "24ABKXT4821Q1Z0", TYPO],
  ])("%j is refused", (input, normalized, error) => {
    expect(validateGstin(input)).toEqual({ valid: false, normalized, state: "", error });
  });

  test("the first failing check decides: a bad state code with a bad check character", () => {
    expect(validateGstin("25ABKXT4821Q1ZK").error).toBe("25 is not a state code.");
  });
});

describe("normaliseGstinInput", () => {
  test.each([
    ["27 AAPFU 0939F 1ZV", "27AAPFU0939F1ZV"],
    ["27-AAPFU-0939F-1ZV", "27AAPFU0939F1ZV"],
    ["  27aapfu0939f1zv  ", "27AAPFU0939F1ZV"],
    ["27\tAAPFU\n0939F\r\n1ZV\n", "27AAPFU0939F1ZV"],
    ["27\u00a0AAPFU\u00a00939F\u00a01ZV", "27AAPFU0939F1ZV"],
    ["27 - AAPFU - 0939F - 1ZV", "27AAPFU0939F1ZV"],
    // the length limit applies after the separators are gone
    ["27AAPFU0939F1ZVX", "27AAPFU0939F1ZV"],
    ["27 AAPFU 0939F 1ZV 99", "27AAPFU0939F1ZV"],
    ["24abkxt4821q1z", "24ABKXT4821Q1Z"],
    ["---", ""],
    ["   ", ""],
  ])("%j becomes %j", (pasted, held) => {
    expect(normaliseGstinInput(pasted)).toBe(held);
  });

  test("a pasted GSTIN with separators is valid as it arrives", () => {
    expect(validateGstin(normaliseGstinInput("27 AAPFU 0939F 1ZV")).state).toBe("Maharashtra");
  });
});

describe("gstinCheckCharacter", () => {
  test.each([
    ["24ABKXT4821Q1Z", "K"],
    ["27AAPFU0939F1Z", "V"],
    ["00000000000000", "0"],
    ["24abkxt4821q1z", ""],
    ["24ABKXT4821Q1-", ""],
    ["24ABKXT4821Q1", ""],
    ["", ""],
  ])("%s gives %j", (first14, expected) => {
    expect(gstinCheckCharacter(first14)).toBe(expected);
  });
});

test("the state codes hold 37 entries, none for 25 or 28", () => {
  const codes = Object.keys(GST_STATE_CODES);
  expect(codes).toHaveLength(37);
  expect(codes).not.toContain("25");
  expect(codes).not.toContain("28");
  expect(GST_STATE_CODES["01"]).toBe("Jammu and Kashmir");
  expect(GST_STATE_CODES["97"]).toBe("Other Territory");
});
