#pragma once

#include <QString>

class IExibirLog;

namespace db {
class DataSet;
} // namespace db

// The shipping-data file step that both document managers run after a romaneio's notes are sent
// (and when its e-mails are sent again): for every note whose customer asked for it, the file of
// the customer's layout is written into the temporary folder, queued as one e-mail notification
// per billing address of the customer with the file attached, and deleted. Every outcome is a line
// of the manager's log; only a database error while reading the shipment data ends the step.
class EnvioArquivoExpedicao
{
public:
    // `pastaTemporaria` ends with the path separator.
    EnvioArquivoExpedicao(IExibirLog& log, QString pastaTemporaria);

    // 1 once the file of the note in work has been written; 0 at each note's start and whenever a
    // problem is logged.
    int FcontrolaExibicaoMSGExpedicao = 0;
    // Whether the last notification found the company's expedition auto-text.
    bool vExisteAutoTexto = false;
    // `numero_pedido` of the romaneio list's current row, for "<NUMERO_PEDIDO>" of the e-mail.
    QString numeroPedido;

    // Every row of `notas` (ID_NOTA_FISCAL, ID_ENTIDADE_DEST, NUMERO_DOCUMENTO, CODIGO_EMPRESA).
    void enviarArquivoExpedicao(db::DataSet& notas);
    // One note: `campos` lists the layout's fields (CAMPO, DESCRICAO, FORMATO) in order.
    void gerarArquivoLayoutExpedicao(db::DataSet& campos, const QString& numeroDocumento, double codigoEmpresa,
                                     double idLayout, double idNotaFiscal, double idEntidadeDestinatario);
    // One e-mail to `email` with the file attached; the notification and its attachment are written
    // together or not at all.
    void notificarArquivoExpedicao(const QString& caminho, const QString& email, double codigoEmpresa,
                                   const QString& chave);

    // The data query of a layout's fields: catalogue column names only, each aliased by its
    // description as a quoted name; the note id is the parameter ID_NOTA_FISCAL. A field name
    // that is not a plain column name raises.
    static QString sqlDadosExpedicao(db::DataSet& campos);

private:
    IExibirLog& m_log;
    QString m_pasta;
};
