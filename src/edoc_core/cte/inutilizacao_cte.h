#pragma once

#include <QString>
#include <optional>

class ClienteManagerEdoc;

// CT-e number disabling through the fiscal-document server (cte/inutiliza): the range of one
// series of one emitter (a transporter entity) that will never be used, declared to the authority
// and kept with its protocol in MERVA_FIS.CTE_INUTILIZACAO. The dialog (TF_Inutilizacao_CTe) types
// the range; the work without a window is here.

// A transporter: an entity with a MERVA_VEN.TRANSPORTADORA row that issues CT-e.
struct TransportadorCTe
{
    double id_entidade = 0;
    qint64 codigo_entidade = 0;
    QString nome;
    QString cnpj; // digits only
};

// The company's own transporter entity (its CNPJ, digits only, is the company's); none when the
// company has none.
std::optional<TransportadorCTe> emitentePadraoCTe(int codigo_empresa);
// The transporter of an entity code; none when the code is not one.
std::optional<TransportadorCTe> transportadorCTe(qint64 codigo_entidade);
// The emitter's accepted ranges, newest first (parameter ID_ENTIDADE_EMIT).
QString sqlHistoricoInutilizacaoCTe();

struct FaixaInutilizacaoCTe
{
    QString serie;
    QString numeroInicial;
    QString numeroFinal;
    QString motivo;
    int codigoEmpresa = 0;
    double idEntidadeEmit = 0; // 0: no emitter chosen
};

// The checks before a range is sent, in order; each refusal is a message box and a silent abort.
void verificarFaixaInutilizacaoCTe(const FaixaInutilizacaoCTe& faixa);

// The reply of cte/inutiliza: an error ("EXCEPTION", a rejection, or no "|102|") raises its text;
// an accepted one gives the protocol (before the first blank, once "|" and ";" are blanks) and the
// message (after the next word).
struct RetornoInutilizacaoCTe
{
    QString protocolo;
    QString mensagem;
};
RetornoInutilizacaoCTe lerRetornoInutilizacaoCTe(const QString& retorno);

class InutilizacaoCTe
{
public:
    explicit InutilizacaoCTe(ClienteManagerEdoc& cliente);

    // Sends the range and stores it with its protocol and company; tells the user the outcome.
    // Returns the stored range's reply, none when nothing was stored (missing parameters, a
    // company outside server mode, a refusal or a failure, each with its message).
    std::optional<RetornoInutilizacaoCTe> inutilizarFaixa(const FaixaInutilizacaoCTe& faixa);

private:
    ClienteManagerEdoc& m_cliente;
};
