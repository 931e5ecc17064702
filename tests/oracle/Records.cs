// The saved record classes as the game's earlier builds declared them. Compiled
// into a library named Assembly-CSharp, so that the binary formatter writes the
// same library name into its files.
using System;
using System.Collections.Generic;

[Serializable]
public class PlayerCar {
  public int ID;
  public int UnlockPrice;
  public int UpgradePrice;
  public int UpgradeLevel;
  public float Speed;
  public float Acceleration;
  public float Control;
  public float N2O;
  public bool isLocked;
  public bool isFullyUpgraded;
}

[Serializable]
public class PlayerEnvironment {
  public int ID;
  public int UnlockPrice;
  public bool isLocked;
}

[Serializable]
public class PlayerDataSerializeable {
  public int PlayerGold = 10000;
  public int PlayerCash = 100000;
  public int Rank = 1;
  public int xpoints = 0;
  public List<PlayerCar> CarsList = new List<PlayerCar>();
  public List<PlayerEnvironment> envioronmentList = new List<PlayerEnvironment>();
  public int CurrentSelectedVehicle = 1;
  public int LastUnlockedVehicle = 1;
  public int CurrentMode = 1;
  public int CurrentEnvironment = 1;
  public int SelectedControl = 0;
  public bool isSoundOn = true;
  public bool isPromoClicked = false;
  public int currentSelectMountainLevel = 1;
  public int currentSelectLevel = 1;
  public bool isRateUSDone = false;
  public int LastUnlockedLevel = 1;
  public int LastUnlockedMountainLevel = 1;
  public float BestTime = 500000f;
  public bool isNotFirstTime = false;
  public float SensivityValue = 1f;
  public bool isHighQuality = false;
}

[Serializable]
public class PromoDataSerializeableScript {
  public int Id;
  public string gameLink;
  public bool isPromoClicked;
}

[Serializable]
public class PromoDataSrialized {
  public List<PromoDataSerializeableScript> PromoListList = new List<PromoDataSerializeableScript>();
}
