#pragma once

#include "forms/C_Filter.h"

#include <QString>

class QLineEdit;

// The verification key of an NFS-e that the city hall issued without returning it, typed by the
// user and recorded for the rejected RPS in the NFS-e kit's own database (kit::BaseLocalNFSe),
// which then counts it as sent. The opener puts the note's number (its RPS number) into edNFSe and
// shows the dialog modally.
class TF_eDocSetaChaveNFSe : public TFilter
{
    Q_OBJECT
public:
    explicit TF_eDocSetaChaveNFSe(QWidget* parent = nullptr);
    ~TF_eDocSetaChaveNFSe() override;

    QLineEdit* edChave;
    QLineEdit* edNFSe;

    void B_OKClick() override;

    // The kit's database file: [EdocNFSe] Arquivo of "mdfe.ini", else "EdocNFSe.db" in the user's
    // configuration folder.
    static QString arquivoBaseLocal();
};
