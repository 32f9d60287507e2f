import { describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { Package, Plus } from "lucide-react";
import InfoTip from "./InfoTip.jsx";
import PageHeader from "./PageHeader.jsx";
import Section from "./Section.jsx";
import HeaderCell from "./HeaderCell.jsx";
import { PrimaryButton, SecondaryButton } from "./Buttons.jsx";

const tip = () => screen.queryByRole("tooltip");

function renderTip() {
  render(
    <div>
      <InfoTip text="Net settlement minus every cost." />
      <p>elsewhere</p>
    </div>,
  );
  return screen.getByRole("button", { name: "More information" });
}

describe("InfoTip", () => {
  test("hover and focus show the tooltip while they last", () => {
    const button = renderTip();
    expect(tip()).toBeNull();
    expect(button.getAttribute("aria-expanded")).toBe("false");

    fireEvent.pointerEnter(button);
    expect(tip().textContent).toBe("Net settlement minus every cost.");
    expect(button.getAttribute("aria-expanded")).toBe("true");
    expect(button.getAttribute("aria-describedby")).toBe(tip().id);
    fireEvent.pointerLeave(button);
    expect(tip()).toBeNull();

    fireEvent.focus(button);
    expect(tip()).not.toBeNull();
    fireEvent.blur(button);
    expect(tip()).toBeNull();
  });

  test("a click pins it; a press elsewhere, on the tooltip, or Escape unpins it", () => {
    const button = renderTip();
    fireEvent.click(button);
    expect(tip()).not.toBeNull();

    fireEvent.keyDown(document, { key: "a" });
    fireEvent.pointerDown(button);
    expect(tip()).not.toBeNull();
    fireEvent.pointerDown(screen.getByText("elsewhere"));
    expect(tip()).toBeNull();

    fireEvent.click(button);
    fireEvent.pointerDown(tip());
    expect(tip()).toBeNull();

    fireEvent.click(button);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(tip()).toBeNull();

    fireEvent.click(button);
    fireEvent.click(button);
    expect(tip()).toBeNull();
  });

  test("Escape on a pinned tooltip that is still hovered keeps it until the pointer leaves", () => {
    const button = renderTip();
    fireEvent.pointerEnter(button);
    fireEvent.click(button);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(tip()).not.toBeNull();
    fireEvent.pointerLeave(button);
    expect(tip()).toBeNull();
  });

  test("it stands against the window and follows scrolling", () => {
    const button = renderTip();
    let top = 300;
    vi.spyOn(button, "getBoundingClientRect").mockImplementation(() => ({
      left: 500,
      top,
      width: 14,
      height: 14,
      right: 514,
      bottom: top + 14,
    }));
    window.innerWidth = 1440;
    window.innerHeight = 900;
    fireEvent.pointerEnter(button);
    expect(tip().className.split(" ")).toContain("fixed");
    expect([tip().style.left, tip().style.top, tip().style.width]).toEqual([
      "363px",
      "322px",
      "288px",
    ]);

    top = 100;
    act(() => {
      window.dispatchEvent(new Event("scroll"));
    });
    expect(tip().style.top).toBe("122px");
  });

  test("each instance has its own tooltip id", () => {
    render(
      <>
        <InfoTip text="one" label="First" />
        <InfoTip text="two" label="Second" />
      </>,
    );
    const first = screen.getByRole("button", { name: "First" });
    const second = screen.getByRole("button", { name: "Second" });
    fireEvent.focus(first);
    fireEvent.pointerEnter(second);
    const [a, b] = screen.getAllByRole("tooltip");
    expect(a.id).not.toBe(b.id);
    expect(first.getAttribute("aria-describedby")).toBe(a.id);
  });
});

describe("PageHeader and Section", () => {
  test("the header carries the title as the top heading, the subtitle and the meta", () => {
    render(
      <PageHeader
        icon={Package}
        title="SKU costs"
        subtitle="What each unit costs you"
        meta={<span>12 SKUs</span>}
      />,
    );
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("SKU costs");
    expect(screen.getByText("What each unit costs you")).not.toBeNull();
    expect(screen.getByText("12 SKUs")).not.toBeNull();
    expect(screen.getByRole("heading", { level: 1 }).querySelector("svg")).not.toBeNull();
  });

  test("a section's tip is labelled after its title", () => {
    render(
      <Section
        title="Money to chase"
        info="Refunds not yet reimbursed."
        action={<button type="button">Export</button>}
      >
        <p>body</p>
      </Section>,
    );
    expect(screen.getByRole("button", { name: "About money to chase" })).not.toBeNull();
    expect(screen.getByRole("button", { name: "Export" })).not.toBeNull();
    expect(screen.getByText("body")).not.toBeNull();
  });

  test("a section without info has no tip", () => {
    render(<Section title="Orders">x</Section>);
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("buttons and header cells", () => {
  test("buttons are never submit buttons, and a disabled primary button does not click", () => {
    const onClick = vi.fn();
    render(
      <form onSubmit={() => onClick("submitted")}>
        <PrimaryButton onClick={() => onClick("primary")} icon={Plus} className="w-full">
          Add
        </PrimaryButton>
        <PrimaryButton onClick={() => onClick("disabled")} disabled>
          Save
        </PrimaryButton>
        <SecondaryButton onClick={() => onClick("secondary")}>Cancel</SecondaryButton>
      </form>,
    );
    for (const name of ["Add", "Save", "Cancel"]) {
      expect(screen.getByRole("button", { name }).getAttribute("type")).toBe("button");
      fireEvent.click(screen.getByRole("button", { name }));
    }
    expect(onClick.mock.calls).toEqual([["primary"], ["secondary"]]);
    expect(screen.getByRole("button", { name: "Add" }).className).toContain("w-full");
  });

  test("a header cell is aligned as asked and puts its tip, named after the column, after the content", () => {
    render(
      <table>
        <thead>
          <tr>
            <HeaderCell>SKU</HeaderCell>
            <HeaderCell align="right" info="After fees and cost of goods.">
              Profit
            </HeaderCell>
          </tr>
        </thead>
      </table>,
    );
    const [sku, profit] = screen.getAllByRole("columnheader");
    expect(sku.className).toContain("text-left");
    expect(profit.className).toContain("text-right");
    expect(profit.textContent).toBe("Profit");
    const tipButton = profit.querySelector("button");
    expect(tipButton.getAttribute("aria-label")).toBe("More information about profit");
    expect(tipButton.previousElementSibling.textContent).toBe("Profit");
  });
});
