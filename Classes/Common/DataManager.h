#pragma once

// The game's saved progress: every save key, its default and its bounds live
// here, and nothing else in the game touches the user-defaults store.
//
// The manager keeps no values of its own: every read goes to the store, and
// every setter that changes a value has it on disk before it returns. The
// store itself is fetched anew on each call, because the director's purge
// may destroy it and a later call re-creates it.
//
// Numbered keys have bounds (stage 1..7, header column 1..5, collection
// 1..12): a setter with a number outside them writes nothing, and a getter
// returns the key's default without reading the store.
//
// Main thread only.

#include "engine/core/Ref.h"

namespace common {

class DataManager : public engine::Ref {
public:
    // Bounds of the numbered keys and the value of an empty header column.
    static constexpr int kStageCount = 7;
    static constexpr int kHeaderColumnCount = 5;
    static constexpr int kCollectionCount = 12;
    static constexpr int kEmptyKeyTag = 99;

    // Created on first use and never released.
    static DataManager* getInstance();

    // "SaveKey": the game has been launched before.
    void setSaveFlag(bool flag);
    bool getSaveFlag();

    // "GameStageKey": highest stage reached (1 until stage 1 is cleared).
    void setGameStage(int stage);
    int getGameStage();

    // "GamePlayStageKey": the stage in play.
    void setGamePlayStage(int stage);
    int getGamePlayStage();

    // "GameStage%dOpenKey": the stage can be chosen in the stage select.
    void setOpenStageFlag(int stage, bool flag);
    bool getOpenStageFlag(int stage);

    // What clearing the stage before it writes of a stage: opened in the
    // stage select, and the highest stage reached raised to it when below,
    // with "SelectSceneOpenFlag" set as every raise sets it. Writing it
    // again changes nothing. A stage outside 1..7 writes nothing.
    void reachStage(int stage);

    // "GameStatusKey": 0 while a stage is in play, 2 once it has ended.
    void setGameStatus(int status);

    // Status 0 and the stage's starting header: the items each column holds
    // and no column selected. A stage outside 1..7 only sets the status.
    void resetStageData(int stage);

    // "KeyItem%d": the item tag in a header column, 99 when empty.
    void setKeyTag(int column, int itemTag);
    int getKeyTag(int column);

    // "ToggleKey%d": the item in a header column is selected.
    void setToggleKeyFlag(int column, bool flag);
    bool getToggleKeyFlag(int column);

    // "GameCollection%dOpenKey": that hidden mouse has been found.
    void setCollectionFlag(int collection, bool flag);
    bool getCollectionFlag(int collection);

    // "OpenCollection%dKey": that character has been viewed in the list.
    void setOpenCollectionFlag(int collection, bool flag);
    bool getOpenCollectionFlag(int collection);

    // "CollectionCompKey": set once all twelve mice are found; never cleared.
    void setCollectionCompFlag();
    // Every mouse found: what setCollectionCompFlag records.
    bool isCollectionComplete();
    bool getCollectionCompFlag();

    // The endings seen: "TrueEndKey", "GoodEndKey", "BadEndKey".
    void setTrueEndFlag(bool flag);
    bool getTrueEndFlag();
    void setGoodEndFlag(bool flag);
    bool getGoodEndFlag();
    void setBadEndFlag(bool flag);
    bool getBadEndFlag();

    // Stages 3 and 6 cleared once: "TweetStage03", "TweetStage06".
    void setTweetStage03Flag(bool flag);
    bool getTweetStage03Flag();
    void setTweetStage06Flag(bool flag);
    bool getTweetStage06Flag();

    // "SelectSceneOpenFlag": a stage clear raised the highest stage.
    void setSelectSceneOpenFlag(bool flag);

private:
    int foundCollectionCount();
    DataManager() = default;
};

}  // namespace common
