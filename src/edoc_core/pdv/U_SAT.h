#pragma once

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_core/tipos_pdv.h"
#include "platform/core/error.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {
class DataSet;
class Query;
} // namespace db

class IExibirLog;

// The SAT does not know the coupon.
class TRegistroNaoEncontrado : public platform::Error
{
public:
    using platform::Error::Error;
};

// The queries and the HTTP client the SAT object works with, and two services others use: the TX2
// field writer and the accent replacement. Each TSAT has one of its own (no widgets: it holds
// nothing to show).
class TF_SAT : public QObject
{
    Q_OBJECT
public:
    explicit TF_SAT(QObject* parent = nullptr);
    ~TF_SAT() override;

    // The coupon's SAT settings and client data (parameter id_cupom): Q_PDV_CUPOM on the
    // point-of-sale connection, Q_PDV_CUPOM_DBE on "Data_Base".
    db::Query* Q_PDV_CUPOM;
    db::Query* Q_PDV_CUPOM_DBE;
    db::Query* Q_PARAMETRO_PDV;
    db::Query* Q_TagsSAT;
    db::Query* Q_TagsSatItem;
    db::Query* Q_TagsRecebCupom;
    // The requests to the SAT installation: its address, the login cookie, the delimiter.
    ClienteManagerEdoc* IdHTTP1;

    // The current row's columns up to the first named FIM, as "NAME=value" lines; nulls skipped,
    // values without accents, on one line, trimmed.
    static void GerarTags(QStringList& arquivo, const db::DataSet& Q_Tags);
    static QString ReplaceCaracteres(const QString& value);
};

// A coupon of MERVA_PDV.CUPOM at the SAT installation of its point of sale: send as CF-e, consult,
// cancel and print. Lives for one operation of its caller.
class TSAT
{
public:
    // Reads the coupon's SAT settings and refuses the missing ones (platform::Error).
    TSAT(double id_cupom, TTipoConexao tipoConexao);
    // Only the point of sale's SAT address, printer, series and print form: for printing.
    explicit TSAT(double sequencialPDV);
    ~TSAT();
    TSAT(const TSAT&) = delete;
    TSAT& operator=(const TSAT&) = delete;

    // The coupon's TX2 into rCFe.NFCe (rCFe.id_NFCe is the coupon), sent, stored on the coupon,
    // consulted and printed.
    TRetornoManager enviarCFESat(int vExisteCST900, TNFCe& rCFe, const db::DataSet& q_Parametros, IExibirLog* mmFita);
    void GerarTX2Sat(int vExisteCST900, TNFCe& rCFe, const db::DataSet& q_Parametros, IExibirLog* mmFita);
    // Raises TRegistroNaoEncontrado when the SAT does not know the coupon; updates the coupon row.
    TRetornoManager ConsultarCFeSAT();
    // The justification is not sent: the SAT takes only the key.
    TRetornoManager CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa);
    QString ImprimirCFE(const QString& chaveAcesso);

    QString chave() const { return FChave; }
    QString descricao() const { return FDescricao; }
    QString numeroCupom() const { return FNumeroCupom; }
    QString protocolo() const { return FProtocolo; }
    QString delimitador() const { return FDelimitador; }
    QString Stat() const { return FStat; }
    QString NomeImpressora() const { return FNomeImpressora; }
    QString Serie() const { return FSerie; }
    QString dataEmissao() const { return FDataEmissao; }

private:
    void configurarHttp(const QString& cnpj, const QString& grupo, const QString& usuario, const QString& senha);
    void gravarTX2SAT(const QString& texto);
    void atualizarCupomSAT(const QString& situacao);
    void validarExcecaoSAT(const QString& retorno) const;
    void lerRetornoEnvioSAT(const QString& retorno);
    void lerRetornoCancelamentoSAT(const QString& retorno);
    void lerRetornoConsultaSAT(const QString& retorno);
    void exigirDelimitador(const QString& retorno) const;

    std::unique_ptr<TF_SAT> F_SAT;
    QString FPortaSat, FIpSat, FSerie;
    double FSequencialPDV = 0;
    QString FIdCupom, FDelimitador;
    QString FDescricao, FChave, FNumeroCupom, FProtocolo, FStat;
    QString FNumeroCupomConsulta, FNomeImpressora, FFormaImpressao, FDataEmissao, FHoraEmissao;
};
