// The job list's model: rows placed, moved and taken out in place, with the selection on the
// jobs it was on, and the cases where the list must be built anew.

#include <gtest/gtest.h>

#include <vector>

#include <QItemSelectionModel>

#include "deskpane/status_window/job_table_model.h"

namespace deskpane {
namespace {

JobRow row(std::uint32_t id, std::uint32_t submitted, const std::string& status = "Started") {
  JobRow made;
  made.job_id = id;
  made.caption = made.shown = "job " + std::to_string(id);
  made.submit_seconds = submitted;
  made.status = status;
  return made;
}

std::vector<std::uint32_t> ids(const JobTableModel& model) {
  std::vector<std::uint32_t> out;
  for (int place = 0; place < model.rowCount(); ++place) out.push_back(model.row(place).job_id);
  return out;
}

std::vector<std::uint32_t> selected(const JobTableModel& model, const QItemSelectionModel& selection) {
  std::vector<std::uint32_t> out;
  for (int place = 0; place < model.rowCount(); ++place) {
    if (selection.isRowSelected(place)) out.push_back(model.row(place).job_id);
  }
  return out;
}

class JobTableModelTest : public testing::Test {
 protected:
  void SetUp() override { model_.replace_rows({row(1, 40), row(2, 30), row(3, 20), row(4, 10)}); }
  void select(std::uint32_t id) {
    selection_.select(model_.index(*model_.place_of(id), kNameColumn),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  JobTableModel model_;
  QItemSelectionModel selection_{&model_};
};

// A changed job moves where the order puts it, up or down, and its selection goes with it.
TEST_F(JobTableModelTest, APlacedRowMovesWithItsSelection) {
  select(3);
  model_.place_row(row(3, 50));  // submitted again: now the newest
  EXPECT_EQ(ids(model_), (std::vector<std::uint32_t>{3, 1, 2, 4}));
  EXPECT_EQ(selected(model_, selection_), (std::vector<std::uint32_t>{3}));
  model_.place_row(row(3, 5));  // now the oldest
  EXPECT_EQ(ids(model_), (std::vector<std::uint32_t>{1, 2, 4, 3}));
  EXPECT_EQ(selected(model_, selection_), (std::vector<std::uint32_t>{3}));
  model_.place_row(row(5, 35));
  model_.take_out_row(2);
  EXPECT_EQ(ids(model_), (std::vector<std::uint32_t>{1, 5, 4, 3}));
  EXPECT_EQ(selected(model_, selection_), (std::vector<std::uint32_t>{3}));
  model_.place_row(row(5, 35, "Printed"));
  EXPECT_EQ(model_.data(model_.index(1, kStatusColumn), Qt::DisplayRole).toString(), "Printed");
}

TEST_F(JobTableModelTest, SortingKeepsTheSelectedJobs) {
  select(2);
  select(4);
  model_.sort(kStartedColumn, Qt::AscendingOrder);
  EXPECT_EQ(ids(model_), (std::vector<std::uint32_t>{4, 3, 2, 1}));
  EXPECT_EQ(selected(model_, selection_), (std::vector<std::uint32_t>{4, 2}));
}

// In place while the jobs that stay keep their order; otherwise nothing changes and the list is
// built anew.
TEST_F(JobTableModelTest, UpdatesInPlaceOnlyWhileTheKeptRowsKeepTheirOrder) {
  select(3);
  ASSERT_TRUE(model_.update_rows({row(6, 45), row(1, 40), row(3, 20), row(5, 15), row(4, 10)}, 64));
  EXPECT_EQ(ids(model_), (std::vector<std::uint32_t>{6, 1, 3, 5, 4}));
  EXPECT_EQ(selected(model_, selection_), (std::vector<std::uint32_t>{3}));

  EXPECT_FALSE(model_.update_rows({row(4, 10), row(1, 40)}, 64)) << "kept rows reordered";
  EXPECT_FALSE(model_.update_rows({row(1, 40)}, 3)) << "more rows gone than taken out one by one";
  EXPECT_EQ(ids(model_), (std::vector<std::uint32_t>{6, 1, 3, 5, 4}));
  JobTableModel empty;
  EXPECT_FALSE(empty.update_rows({row(1, 40)}, 64)) << "a first fill";
}

// Rows are found by their job's id wherever the last change of any kind left them, and a job
// taken out is found nowhere.
TEST_F(JobTableModelTest, EachJobIsFoundWhereItsRowStands) {
  const auto each_found_in_place = [this] {
    for (int place = 0; place < model_.rowCount(); ++place) {
      EXPECT_EQ(model_.place_of(model_.row(place).job_id), place) << "job " << model_.row(place).job_id;
    }
  };
  model_.sort(kStartedColumn, Qt::AscendingOrder);
  each_found_in_place();
  model_.place_row(row(2, 50));  // moves from the middle to the end
  model_.place_row(row(7, 25));  // new, between two rows
  each_found_in_place();
  model_.take_out_row(3);
  EXPECT_FALSE(model_.place_of(3).has_value());
  each_found_in_place();
  ASSERT_TRUE(model_.update_rows({row(8, 5), row(4, 10), row(7, 25), row(1, 40), row(2, 50)}, 64));
  each_found_in_place();
  model_.replace_rows({row(9, 1), row(4, 10)});
  EXPECT_FALSE(model_.place_of(1).has_value());
  each_found_in_place();
}

}  // namespace
}  // namespace deskpane
