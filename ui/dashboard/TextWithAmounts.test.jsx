import { expect, test } from "vitest";
import { render } from "@testing-library/react";
import { TextWithAmounts } from "./TextWithAmounts.jsx";

test.each([
  ["KT-STEEL-1L is the worst at \u2212\u20b91,23,456 after fees.", ["\u2212\u20b91,23,456"]],
  ["\u20b95,242 shipped but never settled", ["\u20b95,242"]],
  ["64.8% margin on \u20b92,09,525 of sales", ["\u20b92,09,525"]],
  ["\u2212\u20b957,196.91 against \u20b90.50", ["\u2212\u20b957,196.91", "\u20b90.50"]],
  ["Nothing needs attention this month", []],
  ["\u20b9 without a figure", []],
])("%j keeps %j whole", (text, amounts) => {
  const { container } = render(
    <p>
      <TextWithAmounts text={text} />
    </p>,
  );
  expect(container.textContent).toBe(text);
  const kept = [...container.querySelectorAll("span.whitespace-nowrap")];
  expect(kept.map((span) => span.textContent)).toEqual(amounts);
});
