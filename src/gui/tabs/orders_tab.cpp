#include "gui/tabs/orders_tab.hpp"

#include "base/context.hpp"
#include "base/values.hpp"
#include "gui/tabs/page_parts.hpp"
#include "shop/orders.hpp"

namespace qv {

namespace {

RecordsLayout orders_layout() {
  RecordsLayout l{
      .area = "orders",
      .status_prefix = "ost_",
      .statuses = {},
      .all_key = "of_all",
      .start_filter = 1,
      .header_keys = {"col_order", "col_time", "col_name", "col_mobile", "col_item", "col_status",
                      "col_note"},
      .stretch_col = 4,
      .group_key = "col_order",
      .text_min_height = 60,
      .empty_key = "empty_orders",
      .tab_key = "tab_orders",
      .select_key = "lbl_select_order",
      .delete_key = "q_delete_order",
      .example_key = "ex_orders_tab",
      .note_field = "admin_note",
      .done_button = true,
  };
  const char* tones[] = {"wait", "ok", "off"};
  for (std::size_t i = 0; i < ORDER_STATES.size(); ++i)
    l.statuses.push_back({ORDER_STATES[i].state.data(), tones[i]});
  return l;
}

}  // namespace

OrdersTab::OrdersTab(MainWindow* w) : RecordsTab(w, orders_layout()) { load(); }

void OrdersTab::tick(const WindowStatus& st) {
  (void)st;
  if (++ticks_ % 5 != 0) return;
  const Json snap = DB().snapshot();
  const Json& list = member_or_null(snap, "orders");
  const std::size_t n = list.is_array() ? list.size() : 0;
  if (n != items.size()) refresh();
}

QString OrdersTab::state_text(const Json& snap) const {
  return orders_on(snap) ? QString() : qtr("hint_orders_off");
}

std::vector<TableCell> OrdersTab::cells(const Json& rec) const {
  return {text_at(rec, "id"),
          text_at(rec, "created"),
          text_at(rec, "name", "-"),
          text_at(rec, "phone"),
          text_at(rec, "item"),
          status_cell(member_or_null(rec, "status")),
          one_line(text_at(rec, "note"))};
}

void OrdersTab::show_record(const Json& rec) {
  const QString dot = QString::fromUtf8(" · ");
  d_title->setText(text_at(rec, "id") + " - " + text_at(rec, "item"));
  d_meta->setText(text_at(rec, "name", "-") + dot + text_at(rec, "phone") + dot +
                  channel_text(rec) + dot + text_at(rec, "created"));
  d_text->setPlainText(text_at(rec, "note", "-"));
}

SvcResult OrdersTab::update_svc(const std::string& id, const Json& status, const Json& note) {
  return svc_order_update(id, status, note);
}

SvcResult OrdersTab::delete_svc(const std::string& id) { return svc_order_delete(id); }

}  // namespace qv
