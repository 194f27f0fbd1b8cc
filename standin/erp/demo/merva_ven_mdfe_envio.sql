-- The e-mail of the manifests' emitters.
UPDATE MERVA_VEN.ENTIDADE SET EMAIL = 'documentos@transportesdemo.com.br' WHERE ID_ENTIDADE = 10;
UPDATE MERVA_VEN.ENTIDADE SET EMAIL = 'santos@transportesdemo.com.br' WHERE ID_ENTIDADE = 11;
