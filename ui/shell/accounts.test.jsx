import { beforeEach, describe, expect, test, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import WorkspaceDialog from "./WorkspaceDialog.jsx";
import WorkspaceSwitcher from "./WorkspaceSwitcher.jsx";
import { Sidebar } from "./Sidebar.jsx";
import { invoke } from "../data/host.js";
import { addWorkspace, updateWorkspace } from "../data/database.js";

vi.mock("../data/database.js", () => ({ addWorkspace: vi.fn(), updateWorkspace: vi.fn() }));
vi.mock("../data/host.js", () => ({ invoke: vi.fn() }));

const ONE = { id: 1, name: "Tarnavi Traders", gstin: null };
const TWO = { id: 2, name: "Kaveri Home", gstin: "24ABKXT4821Q1ZK" };

const HINT =
  "Keeps two seller accounts from being confused for each other. It stays on this computer.";

beforeEach(() => {
  addWorkspace.mockReset();
  updateWorkspace.mockReset();
  invoke.mockReset();
});

describe("WorkspaceDialog", () => {
  function open(editing = null) {
    const onSaved = vi.fn();
    const onClose = vi.fn();
    render(<WorkspaceDialog editing={editing} onClose={onClose} onSaved={onSaved} />);
    return { onSaved, onClose };
  }
  const name = () => screen.getByLabelText("Name");
  const gstin = () => screen.getByLabelText(/^GSTIN/);
  const type = (field, value) => fireEvent.change(field, { target: { value } });

  test("a new account: title, focus and the note under the GSTIN following the typing", () => {
    open();
    expect(screen.getByRole("heading").textContent).toBe("Add a seller account");
    expect(document.activeElement).toBe(name());
    expect(screen.getByText(HINT)).not.toBeNull();
    for (const [typed, shown, note] of [
      ["24abkxt4821q1z", "24ABKXT4821Q1Z", "A GSTIN is 15 characters; this is 14."],
      ["24abkxt4821q1zk", "24ABKXT4821Q1ZK", "Gujarat"],
      [
        "24ABKXT4821Q1ZL",
        "24ABKXT4821Q1ZL",
        "The last character does not match the rest \u2014 likely a typo.",
      ],
      // separators go and the limit of 15 applies after them, so a paste arrives whole
      ["27 aapfu 0939f 1zv", "27AAPFU0939F1ZV", "Maharashtra"],
      ["27-AAPFU-0939F-1ZV-X", "27AAPFU0939F1ZV", "Maharashtra"],
      ["--", "", HINT],
    ]) {
      type(gstin(), typed);
      expect(gstin().value).toBe(shown);
      expect(screen.getByText(note)).not.toBeNull();
    }
    type(gstin(), "   ");
    expect(screen.getByText(HINT)).not.toBeNull();
  });

  test.each([
    ["  ", "", "Give this seller account a name."],
    ["Tarnavi Traders", "24ABKXT4821Q1Z", "A GSTIN is 15 characters; this is 14."],
  ])("name %j with GSTIN %j is refused before the database", async (n, g, message) => {
    const { onSaved } = open();
    type(name(), n);
    type(gstin(), g);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Add account" })));
    expect(screen.getByRole("alert").textContent).toBe(message);
    expect(addWorkspace).not.toHaveBeenCalled();
    expect(onSaved).not.toHaveBeenCalled();
  });

  test.each([
    ["24abkxt4821q1zk", "24ABKXT4821Q1ZK"],
    ["", null],
    ["   ", null],
    ["--", null],
    ["27 AAPFU 0939F 1ZV", "27AAPFU0939F1ZV"],
  ])("a new account with GSTIN %j stores %j", async (typed, stored) => {
    addWorkspace.mockResolvedValue(6);
    const { onSaved } = open();
    type(name(), "  Tarnavi Traders ");
    type(gstin(), typed);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Add account" })));
    expect(addWorkspace.mock.calls).toEqual([["Tarnavi Traders", stored]]);
    expect(onSaved.mock.calls).toEqual([[6]]);
    expect(screen.getByRole("button", { name: "Add account" }).disabled).toBe(true);
  });

  test("editing keeps the input after a refusal and saves without the cleared GSTIN", async () => {
    updateWorkspace.mockRejectedValueOnce(
      new Error('That GSTIN is already used by "Tarnavi Traders".'),
    );
    const { onSaved, onClose } = open(TWO);
    expect(screen.getByRole("heading").textContent).toBe("Edit seller account");
    expect(name().value).toBe("Kaveri Home");
    expect(gstin().value).toBe("24ABKXT4821Q1ZK");
    const save = screen.getByRole("button", { name: "Save" });
    await act(async () => fireEvent.click(save));
    expect(screen.getByRole("alert").textContent).toBe(
      'That GSTIN is already used by "Tarnavi Traders".',
    );
    expect(save.disabled).toBe(false);
    expect(gstin().value).toBe("24ABKXT4821Q1ZK");

    updateWorkspace.mockResolvedValue(undefined);
    type(gstin(), "");
    await act(async () => fireEvent.click(save));
    expect(updateWorkspace.mock.calls[1]).toEqual([2, "Kaveri Home", null]);
    expect(onSaved.mock.calls).toEqual([[2]]);

    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  test("the red error goes as soon as either field changes", async () => {
    open();
    const add = () =>
      act(async () => fireEvent.click(screen.getByRole("button", { name: "Add account" })));
    await add();
    expect(screen.getByRole("alert").textContent).toBe("Give this seller account a name.");
    type(name(), "T");
    expect(screen.queryByRole("alert")).toBeNull();
    type(gstin(), "24ABKXT4821Q1ZL");
    await add();
    expect(screen.getByRole("alert").textContent).toBe(
      "The last character does not match the rest \u2014 likely a typo.",
    );
    type(gstin(), "24ABKXT4821Q1ZK");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(addWorkspace).not.toHaveBeenCalled();
  });

  test("Escape does not close it", () => {
    const { onClose } = open();
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.keyDown(name(), { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("WorkspaceSwitcher", () => {
  function renderSwitcher(workspaces, activeId = 1) {
    const calls = { onSwitch: vi.fn(), onAdd: vi.fn(), onEdit: vi.fn() };
    const view = render(
      <div>
        <WorkspaceSwitcher workspaces={workspaces} activeId={activeId} {...calls} />
        <p>outside</p>
      </div>,
    );
    return { ...calls, view };
  }
  const toggle = () => screen.getAllByRole("button")[0];

  test("with no accounts it shows nothing", () => {
    const { view } = renderSwitcher([]);
    expect(view.container.textContent).toBe("outside");
  });

  test("one account still opens its list with the add button", () => {
    const { onAdd } = renderSwitcher([ONE]);
    expect(toggle().textContent).toBe("Tarnavi Traders");
    fireEvent.click(toggle());
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Add seller account" }));
    expect(onAdd).toHaveBeenCalledTimes(1);
  });

  test("the button names the active account, else the first; rows switch and edit", () => {
    const { onSwitch, onEdit } = renderSwitcher([ONE, TWO], 2);
    expect(toggle().textContent).toBe("Kaveri Home24ABKXT4821Q1ZK");
    fireEvent.click(toggle());
    const checks = screen.getAllByRole("listitem").map((li) => li.querySelector("[data-active]"));
    expect(checks.map((c) => c.getAttribute("data-active"))).toEqual(["false", "true"]);
    fireEvent.click(screen.getByRole("button", { name: "Tarnavi Traders" }));
    expect(onSwitch.mock.calls).toEqual([[1]]);
    expect(screen.queryByRole("listitem")).toBeNull();

    fireEvent.click(toggle());
    const edit = screen.getByRole("button", { name: "Edit Kaveri Home" });
    expect(edit.getAttribute("title")).toBe("Edit Kaveri Home");
    fireEvent.click(edit);
    expect(onEdit.mock.calls).toEqual([[TWO]]);
    expect(screen.queryByRole("listitem")).toBeNull();
  });

  test("a press outside closes the list; one inside does not", () => {
    renderSwitcher([ONE, TWO], 9);
    expect(toggle().textContent).toBe("Tarnavi Traders");
    fireEvent.click(toggle());
    fireEvent.mouseDown(screen.getAllByRole("listitem")[0]);
    expect(screen.getAllByRole("listitem")).toHaveLength(2);
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("listitem")).toBeNull();
  });
});

describe("Sidebar", () => {
  function renderSidebar(props = {}) {
    const calls = { onNavigate: vi.fn(), onToggleDark: vi.fn() };
    render(
      <Sidebar
        active="skuManager"
        dark={false}
        workspaces={[ONE]}
        activeWorkspaceId={1}
        onSwitchWorkspace={() => {}}
        onAddWorkspace={() => {}}
        onEditWorkspace={() => {}}
        {...calls}
        {...props}
      />,
    );
    return calls;
  }

  test("navigation, the highlighted entry and the theme button", async () => {
    invoke.mockResolvedValue("3.10.1");
    const { onNavigate, onToggleDark } = renderSidebar();
    await act(async () => {});
    expect(screen.getByText("India seller edition")).not.toBeNull();
    expect(screen.getByText("Version 3.10.1")).not.toBeNull();
    expect(invoke.mock.calls).toEqual([["plugin:app|version"]]);
    const entries = ["Upload reports", "SKU costs", "Dashboard"];
    expect(
      entries.map((name) => screen.getByRole("button", { name }).getAttribute("aria-current")),
    ).toEqual([null, "page", null]);
    for (const name of entries) fireEvent.click(screen.getByRole("button", { name }));
    expect(onNavigate.mock.calls).toEqual([["upload"], ["skuManager"], ["dashboard"]]);
    fireEvent.click(screen.getByRole("button", { name: "Dark mode" }));
    expect(onToggleDark).toHaveBeenCalledTimes(1);
  });

  test("while dark the button offers light mode; a failed version read leaves the line out", async () => {
    invoke.mockRejectedValue("Command plugin:app|version not allowed by ACL");
    renderSidebar({ dark: true });
    await act(async () => {});
    expect(screen.getByRole("button", { name: "Light mode" })).not.toBeNull();
    expect(screen.queryByText(/^Version/)).toBeNull();
  });
});
